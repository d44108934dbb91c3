#include "OutputVolume.h"

#include <algorithm>

namespace ferlune {

double OutputVolume::steppedLevel(double current, bool up, bool fine) {
    const double change = fine ? fineStepSize : stepSize;
    return std::clamp(current + (up ? change : -change), 0.0, 1.0);
}

OutputVolume::State OutputVolume::stepped(State now, std::span<const Step> presses) {
    for (const Step& press : presses) {
        now.level = steppedLevel(now.level, press.up, press.fine);
        now.muted = now.muted && !press.up;
    }
    return now;
}

std::optional<OutputVolume::SentSteps> OutputVolume::sendSteps(std::span<const Step> /*presses*/) {
    return std::nullopt;
}

std::optional<OutputVolume::State> OutputVolume::steps(std::span<const Step> presses) {
    const auto now = state();
    if (!now) {
        return std::nullopt;
    }
    const State next = stepped(*now, presses);
    if (next == *now) {
        return next;
    }
    return write(*now, next);
}

std::optional<OutputVolume::State> OutputVolume::write(const State& now, const State& next) {
    if (next.level != now.level && !setLevel(next.level)) {
        return std::nullopt;
    }
    if (next.muted != now.muted && !setMuted(next.muted)) {
        // The level may have changed already; report what the output holds now.
        return state();
    }
    return next;
}

std::optional<Subscription> OutputVolume::watchChanges(std::function<void()> /*changed*/) {
    return std::nullopt;
}

std::optional<OutputVolume::State> OutputVolume::toggleMute() {
    const auto now = state();
    if (!now || !setMuted(!now->muted)) {
        return std::nullopt;
    }
    return State{now->level, !now->muted};
}

} // namespace ferlune
