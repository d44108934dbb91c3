#include "OutputVolume.h"

#include <algorithm>

namespace ferlune {

double OutputVolume::steppedLevel(double current, bool up, bool fine) {
    const double change = fine ? fineStepSize : stepSize;
    return std::clamp(current + (up ? change : -change), 0.0, 1.0);
}

std::optional<OutputVolume::State> OutputVolume::step(bool up, bool fine) {
    const auto now = state();
    if (!now) {
        return std::nullopt;
    }
    State next{steppedLevel(now->level, up, fine), now->muted && !up};
    if (next.level != now->level && !setLevel(next.level)) {
        return std::nullopt;
    }
    if (now->muted && up && !setMuted(false)) {
        // The level may have changed already; report what the output holds now.
        return state();
    }
    return next;
}

std::optional<OutputVolume::State> OutputVolume::toggleMute() {
    const auto now = state();
    if (!now || !setMuted(!now->muted)) {
        return std::nullopt;
    }
    return State{now->level, !now->muted};
}

} // namespace ferlune
