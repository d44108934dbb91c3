#pragma once

#include "Platform/Pointer/PointerControl.h"

#include <X11/extensions/Xfixes.h>

#include <optional>
#include <utility>
#include <vector>

namespace ferlune {

class XConnection;

// The X pointer: XQueryPointer and XWarpPointer, pointer barriers boxing it in while dissociated, XFixes to hide
// it, RandR monitors for the screens.
class X11Pointer final : public PointerControl {
public:
    explicit X11Pointer(XConnection& x) : x_(x) {}
    ~X11Pointer() override;

    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;

    std::optional<Point> location() override;
    void warp(Point to) override;
    void setAssociated(bool associated) override;
    bool canHideInBackground() override;
    bool hideCursor() override;
    void showCursor() override;
    std::vector<Rect> displayBounds() override;

    // The barriers boxing the pointer in now; empty while it moves freely.
    const std::vector<PointerBarrier>& barriers() const { return barriers_; }

private:
    void boxIn(int x, int y);
    void removeBarriers();
    static void destroy(Display* display, const std::vector<PointerBarrier>& barriers);

    XConnection& x_;
    bool dissociated_ = false;
    bool hidden_ = false;
    std::vector<PointerBarrier> barriers_;
    // Where the barriers box the pointer in.
    std::optional<std::pair<int, int>> boxedAt_;
};

} // namespace ferlune
