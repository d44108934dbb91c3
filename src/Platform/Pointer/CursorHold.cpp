#include "CursorHold.h"

#include "PointerControl.h"

#include <algorithm>
#include <limits>

namespace ferlune {

CursorHold::~CursorHold() {
    // A pointer left frozen or hidden would outlive the program's interest in it.
    unpin(false);
}

void CursorHold::pin(Point at) {
    if (pinned_) {
        return;
    }
    pinned_ = true;
    anchor_ = at;
    absorbed_ = {};
    pointer_.setAssociated(false);
}

void CursorHold::hideCursor() {
    if (!pinned_ || hidden_) {
        return;
    }
    pointer_.warp(anchor_);
    if (!canHideInBackground_) {
        canHideInBackground_ = pointer_.canHideInBackground();
    }
    if (*canHideInBackground_ && pointer_.hideCursor()) {
        hidden_ = true;
    }
}

void CursorHold::unpin(bool restoreMovement) {
    if (!pinned_) {
        return;
    }
    pinned_ = false;
    pointer_.warp(restoreMovement ? restoredTarget() : anchor_);
    pointer_.setAssociated(true);
    if (hidden_) {
        pointer_.showCursor();
        hidden_ = false;
    }
}

void CursorHold::absorb(double dx, double dy) {
    absorbed_.x += dx;
    absorbed_.y += dy;
}

void CursorHold::warpToAnchor() {
    pointer_.warp(anchor_);
}

Point CursorHold::restoredTarget() const {
    Point target{anchor_.x + absorbed_.x, anchor_.y + absorbed_.y};
    auto screens = pointer_.displayBounds();
    if (screens.empty()) {
        return target;
    }
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = maxX;
    for (const Rect& r : screens) {
        minX = std::min(minX, r.minX());
        minY = std::min(minY, r.minY());
        maxX = std::max(maxX, r.maxX());
        maxY = std::max(maxY, r.maxY());
    }
    if (target.x >= minX && target.x < maxX && target.y >= minY && target.y < maxY) {
        return target;
    }
    // One pixel inside the far edges: maxX itself lies off every screen.
    return {std::max(minX, std::min(target.x, maxX - 1)), std::max(minY, std::min(target.y, maxY - 1))};
}

} // namespace ferlune
