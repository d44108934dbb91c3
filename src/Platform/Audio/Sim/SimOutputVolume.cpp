#include "SimOutputVolume.h"

namespace ferlune {

std::optional<OutputVolume::State> SimOutputVolume::state() {
    if (!available) {
        return std::nullopt;
    }
    return current;
}

bool SimOutputVolume::setLevel(double level) {
    if (!available || failSetLevel) {
        return false;
    }
    ++writes;
    current.level = level;
    return true;
}

bool SimOutputVolume::setMuted(bool muted) {
    if (!available || failSetMuted) {
        return false;
    }
    ++writes;
    current.muted = muted;
    return true;
}

} // namespace ferlune
