#pragma once

#include "Platform/Audio/OutputVolume.h"

namespace ferlune {

// A default output held in memory. With `available` false there is no output; the fail switches make the next
// writes fail without changing anything.
class SimOutputVolume final : public OutputVolume {
public:
    State current{0.5, false};
    bool available = true;
    bool failSetLevel = false;
    bool failSetMuted = false;
    int writes = 0;

    std::optional<State> state() override;
    bool setLevel(double level) override;
    bool setMuted(bool muted) override;
};

} // namespace ferlune
