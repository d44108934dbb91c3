#pragma once

#include "GestureCore/Rect.h"
#include "Point.h"

#include <optional>
#include <vector>

namespace ferlune {

// The pointer as the window system sees it. Main thread.
class PointerControl {
public:
    virtual ~PointerControl() = default;

    virtual std::optional<Point> location() = 0;
    virtual void warp(Point to) = 0;
    // Whether the hardware moves the pointer. Dissociated, the pointer stays where it is (or where it is warped).
    virtual void setAssociated(bool associated) = 0;
    // Whether the pointer can be hidden while another program's window is in front.
    virtual bool canHideInBackground() = 0;
    // True when the pointer is now hidden.
    virtual bool hideCursor() = 0;
    virtual void showCursor() = 0;
    // The bounds of every screen, in the pointer's coordinates. Empty when unknown.
    virtual std::vector<Rect> displayBounds() = 0;
};

} // namespace ferlune
