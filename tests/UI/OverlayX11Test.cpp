#include <gtest/gtest.h>

#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Overlays/HUD.h"
#include "Support/RequireService.h"
#include "UI/HudWidget.h"
#include "UiTestApp.h"

#include <QCoreApplication>

#include <X11/Xlib.h>

#include <chrono>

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

} // namespace
} // namespace ferlune
