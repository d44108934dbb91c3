#include "CallTracker.h"

namespace ferlune {

std::optional<bool> CallTracker::update(bool micInUse, double now) {
    if (micInUse == inCall) {
        pendingSince.reset();
        return std::nullopt;
    }
    if (!pendingSince) {
        pendingSince = now;
        return std::nullopt;
    }
    double elapsed = now - *pendingSince;
    double delay = micInUse ? startDelay : endDelay;
    // Written so that a NaN elapsed time compares false and never ends the wait.
    if (elapsed >= delay) {
        inCall = micInUse;
        pendingSince.reset();
        return inCall;
    }
    return std::nullopt;
}

} // namespace ferlune
