#pragma once

#include "Platform/Pointer/PointerControl.h"

namespace ferlune {

// The pointer of the simulated desktop: records warps and hides.
class SimPointer final : public PointerControl {
public:
    std::optional<Point> location() override { return position; }
    void warp(Point to) override;
    void setAssociated(bool on) override { associated = on; }
    bool canHideInBackground() override;
    bool hideCursor() override;
    void showCursor() override;
    std::vector<Rect> displayBounds() override { return screens; }

    Point position;
    bool associated = true;
    bool hidden = false;
    std::vector<Rect> screens{Rect{0, 0, 1440, 900}};
    std::vector<Point> warps;
    int hideCalls = 0;
    int showCalls = 0;
    int canHideQueries = 0;
    // Failure switches.
    bool allowHideInBackground = true;
    bool failHide = false;
};

} // namespace ferlune
