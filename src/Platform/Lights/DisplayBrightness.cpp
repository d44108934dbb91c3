#include "DisplayBrightness.h"

#include "KeyboardBacklight.h"

#include <algorithm>

namespace ferlune {

int DisplayBrightness::steppedLevel(int current, int max, bool up, bool fine) {
    if (max <= 0) {
        return current;
    }
    current = std::clamp(current, 0, max);
    const double change = fine ? fineStepSize : stepSize;
    const double target = static_cast<double>(current) / max + (up ? change : -change);
    // The keyboard light's rounding: the nearest level, but at least one level in the direction of the change.
    const int next = KeyboardBacklight::levelFor(target, current, max);
    // A level already below the lowest (set elsewhere) is not raised by a step down.
    return std::max(next, std::min(std::min(lowestLevel, max), current));
}

std::optional<double> DisplayBrightness::step(bool up, bool fine) {
    const auto now = read();
    if (!now || now->max <= 0) {
        return std::nullopt;
    }
    const int next = steppedLevel(now->level, now->max, up, fine);
    if (next != now->level && !write(next)) {
        return std::nullopt;
    }
    return static_cast<double>(next) / now->max;
}

} // namespace ferlune
