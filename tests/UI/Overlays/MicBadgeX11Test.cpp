/*
 * On a live X server, maps a plain window and gives it the input focus. It then turns the badge on
 * through the controller and checks that the badge window becomes viewable while the focus stays
 * on the plain window. Clearing the mute then hides the badge.
 */
#include <gtest/gtest.h>

#include "Support/RequireService.h"
#include "UI/Overlays/MicBadgeController.h"
#include "UI/Overlays/MicBadgeView.h"
#include "UI/PanelTestSupport.h"

#include <QCoreApplication>

#include <X11/Xlib.h>

#include <chrono>

namespace ferlune {
namespace {

// On a real X server with a window manager: the badge appears above the focused window and leaves it the focus.
class MicBadgeX11Test : public AppViewTest {
protected:
    static void SetUpTestSuite() {}
};

TEST_F(MicBadgeX11Test, ShowsWithoutTakingTheFocus) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr && QCoreApplication::instance() != nullptr, "X server");
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window focused = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 200, 0, 0, 0);
    XMapRaised(display, focused);
    XSync(display, False);
    // Pumps Qt's events for up to 3 s and then tests the condition once more, so the result
    // reflects the state at the deadline.
    const auto waitFor = [&](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
        }
        return condition();
    };
    // X refuses to focus a window that is not viewable, so focus is set only after the map has
    // taken effect.
    ASSERT_TRUE(waitFor([&] {
        XWindowAttributes state{};
        return XGetWindowAttributes(display, focused, &state) != 0 && state.map_state == IsViewable;
    }));
    XSetInputFocus(display, focused, RevertToParent, CurrentTime);
    XSync(display, False);

    change([](Settings& s) { s.call.badge = MicBadgeMode::whenMuted; });
    MicBadgeController controller(coordinator(), store, defaults);
    coordinator().micMuted.set(true);
    ASSERT_NE(controller.panel(), nullptr);
    EXPECT_TRUE(waitFor([&] {
        XWindowAttributes state{};
        return XGetWindowAttributes(display, static_cast<Window>(controller.panel()->winId()), &state) != 0 &&
               state.map_state == IsViewable;
    }));
    // One more pass lets any focus request made while showing the badge reach the server before
    // the focus is read.
    QCoreApplication::processEvents();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    EXPECT_EQ(focus, focused);

    coordinator().micMuted.set(false);
    EXPECT_FALSE(controller.panel()->isVisible());
    XDestroyWindow(display, focused);
    XCloseDisplay(display);
}

} // namespace
} // namespace ferlune
