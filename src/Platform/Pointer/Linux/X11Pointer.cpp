#include "X11Pointer.h"

#include "Platform/X11/XConnection.h"

#include <X11/extensions/Xrandr.h>

#include <cmath>

namespace ferlune {
namespace {

// Barriers reach this far on both sides of the pointer, so that no fast diagonal movement slips past their ends.
constexpr int barrierReach = 8192;

} // namespace

X11Pointer::~X11Pointer() {
    removeBarriers();
    if (hidden_) {
        showCursor();
    }
    XFlush(x_.display());
}

std::optional<Point> X11Pointer::location() {
    return x_.queryPointer().position;
}

void X11Pointer::warp(Point to) {
    int x = static_cast<int>(std::lround(to.x));
    int y = static_cast<int>(std::lround(to.y));
    if (dissociated_) {
        // The box moves first; a warp is not stopped by barriers, but the next movement would be caught at the
        // old box.
        boxIn(x, y);
    }
    XWarpPointer(x_.display(), None, x_.root(), 0, 0, 0, 0, x, y);
    XFlush(x_.display());
}

void X11Pointer::setAssociated(bool associated) {
    if (associated == !dissociated_) {
        return;
    }
    dissociated_ = !associated;
    if (associated) {
        removeBarriers();
    } else if (auto here = location()) {
        boxIn(static_cast<int>(here->x), static_cast<int>(here->y));
    }
    XFlush(x_.display());
}

void X11Pointer::boxIn(int x, int y) {
    if (!x_.hasXFixes()) {
        return;
    }
    // Every absorbed movement warps back to the anchor: most calls find the box already in place.
    if (!barriers_.empty() && boxedAt_ == std::pair{x, y}) {
        return;
    }
    Display* display = x_.display();
    Window root = x_.root();
    // The new box goes up before the old one comes down, so that no movement in between finds the pointer free.
    std::vector<PointerBarrier> old;
    old.swap(barriers_);
    boxedAt_ = std::pair{x, y};
    // A movement to the right is stopped by a barrier at x + 1, one to the left by a barrier at x: the server
    // clamps the pointer just before the barrier it would cross. The same holds vertically.
    barriers_.push_back(
        XFixesCreatePointerBarrier(display, root, x, y - barrierReach, x, y + barrierReach, 0, 0, nullptr));
    barriers_.push_back(
        XFixesCreatePointerBarrier(display, root, x + 1, y - barrierReach, x + 1, y + barrierReach, 0, 0, nullptr));
    barriers_.push_back(
        XFixesCreatePointerBarrier(display, root, x - barrierReach, y, x + barrierReach, y, 0, 0, nullptr));
    barriers_.push_back(
        XFixesCreatePointerBarrier(display, root, x - barrierReach, y + 1, x + barrierReach, y + 1, 0, 0, nullptr));
    destroy(display, old);
}

void X11Pointer::removeBarriers() {
    destroy(x_.display(), barriers_);
    barriers_.clear();
    boxedAt_.reset();
}

void X11Pointer::destroy(Display* display, const std::vector<PointerBarrier>& barriers) {
    for (PointerBarrier barrier : barriers) {
        if (barrier != 0) {
            XFixesDestroyPointerBarrier(display, barrier);
        }
    }
}

bool X11Pointer::canHideInBackground() {
    // XFixes hides the pointer on the whole screen, whichever window is in front.
    return x_.hasXFixes();
}

bool X11Pointer::hideCursor() {
    if (!x_.hasXFixes()) {
        return false;
    }
    XFixesHideCursor(x_.display(), x_.root());
    XFlush(x_.display());
    hidden_ = true;
    return true;
}

void X11Pointer::showCursor() {
    if (!x_.hasXFixes()) {
        return;
    }
    XFixesShowCursor(x_.display(), x_.root());
    XFlush(x_.display());
    hidden_ = false;
}

std::vector<Rect> X11Pointer::displayBounds() {
    std::vector<Rect> bounds;
    if (x_.hasRandr()) {
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(x_.display(), x_.root(), True, &count);
        for (int i = 0; monitors != nullptr && i < count; ++i) {
            bounds.push_back(Rect{static_cast<double>(monitors[i].x), static_cast<double>(monitors[i].y),
                                  static_cast<double>(monitors[i].width), static_cast<double>(monitors[i].height)});
        }
        if (monitors != nullptr) {
            XRRFreeMonitors(monitors);
        }
    }
    if (bounds.empty()) {
        Display* display = x_.display();
        int screen = DefaultScreen(display);
        bounds.push_back(Rect{0, 0, static_cast<double>(DisplayWidth(display, screen)),
                              static_cast<double>(DisplayHeight(display, screen))});
    }
    return bounds;
}

} // namespace ferlune
