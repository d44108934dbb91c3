#pragma once

#include "Platform/Clipboard/ClipWheelView.h"

namespace ferlune {

// The clip wheel's window on the simulated desktop: records what it shows and where.
class SimClipWheelView final : public ClipWheelView {
public:
    void setModel(const ClipWheelModel& shown) override { model = shown; }
    std::optional<Rect> mainScreenVisibleFrame() override { return screen; }
    void moveTo(Point topLeft) override { position = topLeft; }
    bool isVisible() const override { return visible; }
    void orderFront() override {
        visible = true;
        alpha = 1;
        ++frontCount;
    }
    void orderOut() override { visible = false; }
    void fadeOut(double) override {
        alpha = 0;
        ++fades;
    }

    ClipWheelModel model;
    std::optional<Rect> screen = Rect{0, 0, 1440, 900};
    std::optional<Point> position;
    bool visible = false;
    // Jumps to 0 when a fade starts: the view's animation is not simulated.
    double alpha = 0;
    int frontCount = 0;
    int fades = 0;
};

} // namespace ferlune
