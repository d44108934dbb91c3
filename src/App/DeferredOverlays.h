#pragma once

#include "Platform/Clipboard/ClipWheelView.h"
#include "Platform/Overlays/AppStripView.h"
#include "Platform/Overlays/HudView.h"

#include <memory>

namespace ferlune {

class AppStripWidget;
class Executor;
class ClipWheelWidget;
class HudWidget;

// The on-screen displays' windows (the display, the favourites strip, the clip wheel), made when first asked
// for rather than at launch: the program is ready without them, and warm() makes them on an idle turn after,
// so that the first slide does not pay for their widgets, fonts and symbols either. The views handed out stand
// for the windows from the start. Main thread.
class DeferredOverlays {
public:
    // The clip wheel makes its cards' texts and pictures on `previews` and hands them to `main`; without them, as
    // it draws. With `main`, the wheel's frames are drawn on a queue of their own.
    explicit DeferredOverlays(Executor* previews = nullptr, Executor* main = nullptr);
    ~DeferredOverlays();

    DeferredOverlays(const DeferredOverlays&) = delete;
    DeferredOverlays& operator=(const DeferredOverlays&) = delete;

    HudView& hud();
    AppStripView& strip();
    ClipWheelView& wheel();

    // Makes the windows that are not made yet, lays each out and renders it once off screen, with a level on
    // the display, so that the style, the fonts and the symbols it shows first are loaded. Nothing is shown.
    void warm();
    // Whether the windows have been made, by warm() or by a first use.
    bool made() const;

    // The windows, made on the call.
    HudWidget& hudWidget();
    AppStripWidget& stripWidget();
    ClipWheelWidget& wheelWidget();

private:
    class Hud;
    class Strip;
    class Wheel;

    Executor* previews_;
    Executor* main_;
    // Draws the clip wheel's frames; made with the wheel, and outlives it.
    std::unique_ptr<Executor> wheelDrawing_;
    std::unique_ptr<HudWidget> hudWidget_;
    std::unique_ptr<AppStripWidget> stripWidget_;
    std::unique_ptr<ClipWheelWidget> wheelWidget_;
    std::unique_ptr<Hud> hudView_;
    std::unique_ptr<Strip> stripView_;
    std::unique_ptr<Wheel> wheelView_;
};

} // namespace ferlune
