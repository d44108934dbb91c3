#include "Support/RequireService.h"
#include "UI/Trackpad/KeyCapture.h"
#include "UI/UiTestApp.h"

#include <QCoreApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "Support/XProperty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace ferlune {
namespace {

long currentDesktop(Display* display) {
    const auto desktop = propertyItem(display, DefaultRootWindow(display),
                                      XInternAtom(display, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL);
    return desktop ? static_cast<long>(*desktop) : -1;
}

// Turns the event loop until `done` holds or the X server has had 5 s to answer.
bool turnUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

void tap(Display* display, const std::vector<KeySym>& held, KeySym key) {
    for (KeySym sym : held) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), True, CurrentTime);
    }
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
    }
    XFlush(display);
}

// openbox switches to the next desktop on Ctrl+Alt+→. With the recorder open, the keyboard is grabbed: the
// combination is recorded and the desktop stays where it was.
TEST(KeyCaptureX11, WindowManagerBindingReachesTheRecorder) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    uiTestApp();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const long start = currentDesktop(display);
    ASSERT_EQ(start, 0) << "the window manager's desktops";

    KeyCapture recorder;
    recorder.show();
    ASSERT_TRUE(turnUntil([&recorder] { return recorder.isActiveWindow() && QWidget::keyboardGrabber() != nullptr; }));
    // Let the grab reach the server before the keys do.
    XSync(display, False);

    tap(display, {XK_Control_L, XK_Alt_L}, XK_Right);
    ASSERT_TRUE(turnUntil([&recorder] { return recorder.recorded().has_value(); }));
    EXPECT_EQ(recorder.recorded()->keyCode, 124);
    EXPECT_EQ(recorder.recorded()->modifiers, KeyCombo::controlMask | KeyCombo::optionMask);
    EXPECT_EQ(recorder.recorded()->display, "Ctrl+Alt+→");
    XSync(display, False);
    QCoreApplication::processEvents();
    EXPECT_EQ(currentDesktop(display), 0);
    XCloseDisplay(display);
}

} // namespace
} // namespace ferlune
