/*
 * Two tests check the clip wheel's window on a live X server and are skipped when no display is
 * set. The first covers the screen with an override-redirect window and shows the wheel through
 * ClipWheelHUD. It then fakes a click at the wheel's centre with XTest and counts the presses that
 * reach the window below. The second has the wheel draw its frames on a serial drawing queue and
 * waits for the grabbed window pixels to match an offscreen widget settled at the same end state.
 * Both wait through waitFor, which alternates Qt event processing with XSync on the test's own
 * connection.
 */
#include "Platform/Clipboard/ClipWheelHUD.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Support/RequireService.h"
#include "UI/Overlays/ClipWheelWidget.h"
#include "UI/UiTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>

namespace ferlune {
namespace {

// Keeps both connections served until `done` or the deadline.
bool waitFor(Display* display, const std::function<bool()>& done) {
    // The condition is checked before each round, so one that already holds returns at once;
    // otherwise the loop gives up after three seconds.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 3000) {
            return false;
        }
        // Each round handles Qt events for up to 10 ms, then XSync flushes this connection and
        // waits for its replies, so events for the test's own windows reach its Xlib queue.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        XSync(display, False);
    }
    return true;
}

// On a real X server a click on the wheel reaches the window below it, which keeps the focus.
TEST(ClipWheelX11, ClicksGoThroughTheWheelToTheWindowBelow) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    uiTestApp();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Faking pointer input needs the XTest extension; the returned version and bases are not used
    // further.
    ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    XSetWindowAttributes attributes{};
    // Override-redirect keeps a window manager from placing or framing the window, so it covers
    // the whole screen from 0,0. The event mask queues button events on this connection.
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
    Window below = XCreateWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(screenWidth),
                                 static_cast<unsigned>(screenHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(display, below);
    XSync(display, False);

    ClipWheelWidget view;
    ManualScheduler main;
    ClipWheelHUD wheel(view, main);
    // The HUD runs on a ManualScheduler that is never advanced in this test.
    wheel.show({Clip{Uuid::random(), ClipItem::text("hello"), std::nullopt, 0}}, 0, 0);
    // A click faked before the wheel is viewable would land on whatever is mapped there.
    ASSERT_TRUE(waitFor(display, [&] {
        XWindowAttributes state{};
        return XGetWindowAttributes(display, static_cast<Window>(view.winId()), &state) &&
               state.map_state == IsViewable;
    }));
    // Raised above `below`, so the pointer at the centre is over the wheel and not over the
    // covering window.
    XRaiseWindow(display, static_cast<Window>(view.winId()));
    const QPoint centre = view.geometry().center();
    // Screen -1 makes XTest use the current screen. The widget is top-level, so its geometry
    // centre is in screen coordinates.
    XTestFakeMotionEvent(display, -1, centre.x(), centre.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);

    int presses = 0;
    EXPECT_TRUE(waitFor(display, [&] {
        // Every queued event is drained, but only presses on `below` are counted; releases and
        // events for other windows are dropped.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ButtonPress && event.xbutton.window == below) {
                ++presses;
            }
        }
        return presses > 0;
    }));
    EXPECT_EQ(presses, 1);
    XDestroyWindow(display, below);
    XCloseDisplay(display);
}

// On a real X server the window shows the frames drawn on the drawing queue, ending where the glide comes to rest.
TEST(ClipWheelX11, TheWindowShowsTheFramesDrawnOnTheDrawingQueue) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    uiTestApp();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    std::vector<Clip> clips;
    for (int i = 0; i < 5; ++i) {
        clips.push_back(Clip{Uuid::random(), ClipItem::text("clip " + std::to_string(i)), std::nullopt, 0});
    }
    // Handing the view both queues makes it draw frames on `drawing` and show them from `main`, so
    // they arrive asynchronously.
    MainQueue main;
    SerialQueue drawing("test-wheel");
    ClipWheelWidget view({.main = &main, .drawing = &drawing});
    view.setModel(ClipWheelModel{clips, 1, 0, false});
    view.orderFront();
    ASSERT_TRUE(waitFor(display, [&] {
        XWindowAttributes state{};
        return XGetWindowAttributes(display, static_cast<Window>(view.winId()), &state) &&
               state.map_state == IsViewable;
    }));
    XRaiseWindow(display, static_cast<Window>(view.winId()));
    // `here` gets no queues and is settled at once, which gives the reference image for the state
    // that `view` reaches through its frames.
    ClipWheelWidget here;
    here.setModel(ClipWheelModel{clips, 1, 3, false});
    here.settle();
    // Without a compositor the wheel is opaque, so the window's pixels are the frame's.
    ASSERT_FALSE(view.isTranslucent());
    // Both sides are converted to RGB32, so the comparison does not depend on the pixel format
    // each grab returns.
    const QImage expected = here.grab().toImage().convertToFormat(QImage::Format_RGB32);

    // Only the third model field changes from the first model. `view` then draws its frames toward
    // `here`'s settled state.
    view.setModel(ClipWheelModel{clips, 1, 3, false});
    const auto shown = [&] {
        return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_TRUE(
        waitFor(display, [&] { return !view.isFramePending() && !view.isFrameInFlight() && shown() == expected; }));
    EXPECT_LE(view.framesDrawnInRepaints(), 1u) << "at most the first repaint after showing draws its own frame";
    view.orderOut();
    XCloseDisplay(display);
}

} // namespace
} // namespace ferlune
