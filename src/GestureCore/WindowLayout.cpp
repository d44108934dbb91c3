/*
 * Computes where a window-half command puts a window, then chooses between moving it there,
 * restoring its saved frame, or doing nothing.
 */
#include "WindowLayout.h"

#include <cmath>

namespace ferlune::WindowLayout {

Rect target(Placement placement, Rect visible) {
    Rect r = visible.integral();
    // Example: an integral width of 1441 gives half 720, so the left half is 720 wide and the
    // right half starts at minX + 720 with width 721.
    double half = std::floor(r.width / 2);
    switch (placement) {
    case Placement::leftHalf:
        return Rect{r.minX(), r.minY(), half, r.height};
    case Placement::rightHalf:
        return Rect{r.minX() + half, r.minY(), r.width - half, r.height};
    case Placement::fill:
        break;
    }
    return r;
}

Rect axRect(Rect bottomLeft, double mainScreenHeight) {
    return Rect{bottomLeft.minX(), mainScreenHeight - bottomLeft.maxY(), bottomLeft.width, bottomLeft.height};
}

bool roughlyEqual(Rect a, Rect b, double tolerance) {
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance &&
           std::abs(a.width - b.width) <= tolerance && std::abs(a.height - b.height) <= tolerance;
}

Decision decide(Placement placement, Rect current, Rect visible, std::optional<Rect> saved,
                std::optional<LastPlacement> lastPlaced) {
    Rect goal = target(placement, visible);
    // A window that took a frame outside the tolerance on the same goal last time counts as
    // placed, so it is not moved again. Then fill with a saved frame restores it, and every other
    // case does nothing.
    bool alreadyPlaced =
        lastPlaced && lastPlaced->goal == goal && roughlyEqual(lastPlaced->result, current, placementTolerance);
    if (!roughlyEqual(current, goal, placementTolerance) && !alreadyPlaced) {
        return Decision::move(goal);
    }
    if (placement == Placement::fill && saved) {
        return Decision::restore(*saved);
    }
    return Decision::nothing();
}

} // namespace ferlune::WindowLayout
