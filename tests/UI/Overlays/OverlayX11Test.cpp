#include <gtest/gtest.h>

#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Overlays/AppStripHUD.h"
#include "Platform/Overlays/HUD.h"
#include "Support/RequireService.h"
#include "UI/Overlays/AppStripWidget.h"
#include "UI/Overlays/HudWidget.h"
#include "UI/UiTestApp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
// Xlib headers last: their None, Bool and Status macros break Qt's.
#include "Support/PhysicalMouse.h"
#include "Support/XProperty.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace ferlune {
namespace {

// The display's window on a real X server: it appears, and the focused window keeps the focus.
TEST(OverlayX11, DisplayAppearsWithoutTakingFocus) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    uiTestApp();

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    Window focused = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(display, focused);
    XSync(display, False);
    XSetInputFocus(display, focused, RevertToParent, CurrentTime);
    XSync(display, False);

    HudWidget view;
    ManualScheduler main;
    HUD hud(view, main);
    hud.show("mic.fill", "Microphone on", std::nullopt);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool viewable = false;
    while (!viewable && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        XWindowAttributes state{};
        if (XGetWindowAttributes(display, static_cast<Window>(view.winId()), &state)) {
            viewable = state.map_state == IsViewable;
        }
    }
    EXPECT_TRUE(viewable);
    QCoreApplication::processEvents();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    EXPECT_EQ(focus, focused);

    main.advance(HUD::hideDelay + HUD::fadeDuration);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.isVisible());
    XDestroyWindow(display, focused);
    XCloseDisplay(display);
}

// Waits, reading Qt's events too, until the X window of `widget` is viewable.
bool viewable(Display* display, QWidget& widget) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        XWindowAttributes state{};
        if (XGetWindowAttributes(display, static_cast<Window>(widget.winId()), &state) &&
            state.map_state == IsViewable) {
            return true;
        }
    }
    return false;
}

// Waits for a button press on `window`, reading Qt's events meanwhile.
bool pressReaches(Display* display, Window window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        XSync(display, False);
        XEvent event;
        while (XCheckWindowEvent(display, window, ButtonPressMask | ButtonReleaseMask, &event)) {
            if (event.type == ButtonPress) {
                return true;
            }
        }
    }
    return false;
}

// A click on a display or on the strip reaches the window under it, as if neither were there.
TEST(OverlayX11, ClicksPassThroughTheDisplaysToTheWindowBelow) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    uiTestApp();
    // Closed after the mouse's device, which belongs to the connection.
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> connection(XOpenDisplay(nullptr), &XCloseDisplay);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);
    PhysicalMouse mouse(display);
    ASSERT_TRUE(mouse) << "the X server has no \"" << PhysicalMouse::deviceName << "\" device";

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
    const Window below =
        XCreateWindow(display, DefaultRootWindow(display), 0, 0, DisplayWidth(display, DefaultScreen(display)),
                      DisplayHeight(display, DefaultScreen(display)), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(display, below);
    XSync(display, False);

    ManualScheduler main;
    HudWidget hudView;
    HUD hud(hudView, main);
    hud.show("speaker.wave.2.fill", "Volume", 0.5);
    AppStripWidget stripView;
    AppStripHUD strip(stripView, main, main);
    strip.show({"/nonexistent/a.desktop", "/nonexistent/b.desktop"}, 0);
    main.runPending();

    for (QWidget* overlay : {static_cast<QWidget*>(&hudView), static_cast<QWidget*>(&stripView)}) {
        ASSERT_TRUE(viewable(display, *overlay));
        const QPoint centre = overlay->geometry().center();
        mouse.click(centre.x(), centre.y());
        EXPECT_TRUE(pressReaches(display, below)) << "a click at " << centre.x() << "," << centre.y();
    }
    XDestroyWindow(display, below);
}

// The window's opacity as the compositor reads it: 1 when the property is absent.
double compositorOpacity(Display* display, Window window) {
    const auto opacity =
        propertyItem(display, window, XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False), AnyPropertyType);
    // Xlib hands 32-bit items over as longs, sign-extended.
    return opacity ? static_cast<double>(static_cast<std::uint32_t>(*opacity)) / 0xffffffffU : 1;
}

// Qt sends its requests to the X server on a connection of its own, on its own schedule: a round trip on that
// connection has the server hold them before another connection reads the window.
void syncQt() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    XSync(x11->display(), False);
}

// A step that comes while the display fades out, between two slides, brings it back to full opacity on the server
// without unmapping and mapping its window again.
TEST(OverlayX11, StepDuringTheFadeKeepsTheWindowMapped) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    uiTestApp();
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> connection(XOpenDisplay(nullptr), &XCloseDisplay);
    Display* display = connection.get();
    ASSERT_NE(display, nullptr);

    HudWidget view;
    ManualScheduler main;
    HUD hud(view, main);
    hud.show("speaker.wave.2.fill", "Volume", 0.5);
    syncQt();
    ASSERT_TRUE(viewable(display, view));
    const Window window = static_cast<Window>(view.winId());
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);

    main.advance(HUD::hideDelay);
    view.fadeAnimation()->setCurrentTime(view.fadeAnimation()->duration() / 2);
    QCoreApplication::processEvents();
    syncQt();
    XSync(display, False);
    ASSERT_LT(compositorOpacity(display, window), 0.9) << "the fade has begun";

    hud.show("speaker.wave.2.fill", "Volume", 0.55);
    QCoreApplication::processEvents();
    syncQt();
    XSync(display, False);
    EXPECT_TRUE(viewable(display, view));
    EXPECT_DOUBLE_EQ(compositorOpacity(display, window), 1.0);
    XEvent event;
    while (XCheckWindowEvent(display, window, StructureNotifyMask, &event)) {
        EXPECT_NE(event.type, UnmapNotify);
        EXPECT_NE(event.type, MapNotify);
    }
}

} // namespace
} // namespace ferlune
