#include "SimPointer.h"

namespace ferlune {

void SimPointer::warp(Point to) {
    position = to;
    warps.push_back(to);
}

bool SimPointer::canHideInBackground() {
    ++canHideQueries;
    return allowHideInBackground;
}

bool SimPointer::hideCursor() {
    ++hideCalls;
    if (failHide) {
        return false;
    }
    hidden = true;
    return true;
}

void SimPointer::showCursor() {
    ++showCalls;
    hidden = false;
}

} // namespace ferlune
