#include "KeyboardBacklight.h"

#include <algorithm>
#include <cmath>

namespace ferlune {

int KeyboardBacklight::levelFor(double value, int current, int maxLevel) {
    if (maxLevel <= 0) {
        return 0;
    }
    if (std::isnan(value)) {
        return std::clamp(current, 0, maxLevel);
    }
    const double clamped = std::clamp(value, 0.0, 1.0);
    const int here = std::clamp(current, 0, maxLevel);
    int level = static_cast<int>(std::lround(clamped * maxLevel));
    const double currentValue = static_cast<double>(here) / maxLevel;
    if (clamped > currentValue) {
        level = std::max(level, here + 1);
    } else if (clamped < currentValue) {
        level = std::min(level, here - 1);
    }
    return std::clamp(level, 0, maxLevel);
}

} // namespace ferlune
