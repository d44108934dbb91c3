#pragma once

#include "GestureCore/Rect.h"
#include "HudImage.h"
#include "Platform/Pointer/Point.h"

#include <optional>
#include <string>

namespace ferlune {

// The on-screen display's window: a 200 × 200 rounded panel with a symbol, one or two lines of text and an
// optional level bar. It floats above every window on every desktop, ignores the mouse and never takes focus.
// Made on first use. Main thread.
class HudView {
public:
    virtual ~HudView() = default;

    // `image` none clears the picture; artwork that does not decode shows the image's symbol instead. `barValue`
    // 0 ... 100, none hides the bar.
    virtual void setContent(const std::optional<HudImage>& image, const std::string& text,
                            std::optional<double> barValue) = 0;
    // The usable area of the screen that holds the pointer (desktop coordinates, origin top left), if any.
    virtual std::optional<Rect> mainScreenVisibleFrame() = 0;
    virtual void moveTo(Point topLeft) = 0;
    virtual bool isVisible() const = 0;
    // Fully opaque and in front, stopping a running fade; never activates the program.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // Starts fading to transparent over `seconds`; the controller orders the panel out when that time is up.
    virtual void fadeOut(double seconds) = 0;
    // The desktop asks for fewer animations.
    virtual bool prefersReducedMotion() const = 0;
    // Tells assistive technologies what the display says, at low priority.
    virtual void announce(const std::string& text) = 0;
};

} // namespace ferlune
