#pragma once

#include "GestureCore/Rect.h"
#include "Platform/Pointer/Point.h"

#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// The favourite-applications strip's window: a row of icons over the selected application's name. Floats above
// every window on every desktop, ignores the mouse, never takes focus. Made on first use. Main thread.
class AppStripView {
public:
    struct Item {
        // Icon name or file path, as a desktop entry's Icon= gives it; empty when the entry has none.
        std::string icon;
        // Edge length of the square icon, in pixels.
        double size = 0;
        double alpha = 1;

        friend bool operator==(const Item&, const Item&) = default;
    };
    struct Size {
        double width = 0;
        double height = 0;
    };

    virtual ~AppStripView() = default;

    virtual void setContent(const std::vector<Item>& items, const std::string& label) = 0;
    // The size the laid-out content asks for; none before there is any.
    virtual std::optional<Size> fittingSize() = 0;
    virtual std::optional<Rect> mainScreenVisibleFrame() = 0;
    virtual void moveTo(Point topLeft) = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
};

} // namespace ferlune
