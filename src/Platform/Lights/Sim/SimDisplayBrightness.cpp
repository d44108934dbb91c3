#include "SimDisplayBrightness.h"

namespace ferlune {

std::optional<DisplayBrightness::Reading> SimDisplayBrightness::read() {
    if (!available) {
        return std::nullopt;
    }
    return current;
}

bool SimDisplayBrightness::write(int level) {
    if (!available || failWrite) {
        return false;
    }
    written.push_back(level);
    current.level = level;
    return true;
}

} // namespace ferlune
