#pragma once

#include "ClipWheelModel.h"
#include "GestureCore/Rect.h"
#include "Platform/Pointer/Point.h"

#include <optional>

namespace ferlune {

// The clip wheel's window: a drum of cards in a 460 × 430 panel. It floats above every window on every desktop,
// lets clicks through to the windows below and never takes focus. Main thread.
class ClipWheelView {
public:
    virtual ~ClipWheelView() = default;

    // Shows `model`: cards glide to their new places, and a change of `pasted` eases into its look.
    virtual void setModel(const ClipWheelModel& model) = 0;
    // The usable area of the screen that holds the pointer (desktop coordinates, origin top left), if any.
    virtual std::optional<Rect> mainScreenVisibleFrame() = 0;
    virtual void moveTo(Point topLeft) = 0;
    virtual bool isVisible() const = 0;
    // Fully opaque and in front, stopping a running fade; never activates the program.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // Starts fading to transparent over `seconds`; the controller orders the panel out when that time is up.
    virtual void fadeOut(double seconds) = 0;
};

} // namespace ferlune
