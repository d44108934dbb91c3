#pragma once

#include "Platform/Overlays/AppStripView.h"

namespace ferlune {

// The strip's window on the simulated desktop.
class SimAppStripView final : public AppStripView {
public:
    void setContent(const std::vector<Item>& newItems, const std::string& newLabel) override {
        items = newItems;
        label = newLabel;
    }
    std::optional<Size> fittingSize() override { return size; }
    std::optional<Rect> mainScreenVisibleFrame() override { return screen; }
    void moveTo(Point topLeft) override { position = topLeft; }
    void orderFront() override { visible = true; }
    void orderOut() override { visible = false; }

    std::vector<Item> items;
    std::string label;
    std::optional<Size> size;
    std::optional<Rect> screen = Rect{0, 0, 1440, 900};
    std::optional<Point> position;
    bool visible = false;
};

} // namespace ferlune
