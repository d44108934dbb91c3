#pragma once

#include "Platform/Haptics/HapticActuators.h"

#include <map>
#include <set>
#include <vector>

namespace ferlune {

// Simulated trackpad actuators and system feedback, recording every effect.
class SimHaptics final : public HapticActuators, public SystemHaptics {
public:
    struct Actuation {
        std::uint64_t deviceID;
        int actuationID;
        friend bool operator==(const Actuation&, const Actuation&) = default;
    };

    bool canActuate() const override { return hasActuators; }
    bool canClose() const override { return hasClose; }
    std::shared_ptr<HapticActuator> create(std::uint64_t deviceID) override;
    void perform(Pattern pattern) override { patterns.push_back(pattern); }
    bool plays() const override { return hasSystemFeedback; }

    // Failure switches: the entry points, devices without actuator, opening or actuating failing.
    bool hasActuators = true;
    bool hasClose = true;
    bool hasSystemFeedback = true;
    std::set<std::uint64_t> noActuator;
    std::set<std::uint64_t> failOpen;
    std::set<std::uint64_t> failActuate;

    std::vector<std::uint64_t> created;
    std::vector<std::uint64_t> opened;
    std::vector<std::uint64_t> closed;
    std::vector<Actuation> actuations;
    std::vector<Pattern> patterns;
};

} // namespace ferlune
