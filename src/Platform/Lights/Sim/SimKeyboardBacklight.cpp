#include "SimKeyboardBacklight.h"

namespace ferlune {

std::optional<double> SimKeyboardBacklight::brightness() {
    ++calls;
    if (!isUsable() || failReads) {
        return std::nullopt;
    }
    return static_cast<double>(level_) / maxLevel_;
}

bool SimKeyboardBacklight::setBrightness(double value) {
    ++calls;
    if (!isUsable() || failReads) {
        return false;
    }
    const int level = levelFor(value, level_, maxLevel_);
    if (level == level_) {
        return true;
    }
    if (failWrites) {
        return false;
    }
    writes_.push_back(level);
    level_ = level;
    return true;
}

} // namespace ferlune
