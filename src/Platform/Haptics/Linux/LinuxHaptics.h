#pragma once

#include "Platform/Haptics/HapticActuators.h"

namespace ferlune {

// Linux drives no trackpad actuators and has no system feedback to fall back on: every tick does nothing.
class LinuxHaptics final : public HapticActuators, public SystemHaptics {
public:
    bool canActuate() const override { return false; }
    bool canClose() const override { return false; }
    std::shared_ptr<HapticActuator> create(std::uint64_t) override { return nullptr; }
    void perform(Pattern) override {}
    bool plays() const override { return false; }
};

} // namespace ferlune
