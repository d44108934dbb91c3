// gtest first: Xlib's None and Bool macros break its headers.
#include <gtest/gtest.h>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Keys/KeyLayout.h"
#include "Platform/Keys/Linux/X11KeyboardLayout.h"
#include "Platform/Keys/Linux/X11KeyboardOutput.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Pointer/EventMarker.h"
#include "Platform/X11/X11TestSession.h"
#include "Platform/X11/XConnection.h"
#include "Support/RequireService.h"

#include <X11/extensions/XTest.h>
#include <linux/input-event-codes.h>

namespace ferlune {
namespace {

constexpr unsigned leftCtrl = KEY_LEFTCTRL + 8;

bool keyIsDown(Display* display, unsigned keycode) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1;
}

TEST(X11KeyboardOutput, KeyCarriesExactlyItsFlagsWhileTheUserHoldsControl) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    X11TestSession user;
    auto x = XConnection::open();
    ASSERT_TRUE(user && x);
    ASSERT_TRUE(x->hasXTest());
    EventMarker marker(SystemClock::shared());
    X11KeyboardOutput keyboard(*x, marker);

    Window window = user.createWindow(50, 50, 200, 200, KeyPressMask | KeyReleaseMask);
    user.focus(window);
    XTestFakeKeyEvent(user.display(), leftCtrl, True, CurrentTime);
    XSync(user.display(), False);

    struct Row {
        std::uint64_t flags;
        unsigned expectedState;
    };
    const Row rows[] = {{ModifierFlags::shift, ShiftMask},
                        {0, 0},
                        {ModifierFlags::control | ModifierFlags::option, ControlMask | Mod1Mask}};
    for (const Row& row : rows) {
        user.events.clear();
        ASSERT_TRUE(keyboard.postKey(0, row.flags, true));
        ASSERT_TRUE(keyboard.postKey(0, row.flags, false));
        constexpr unsigned keyA = KEY_A + 8;
        ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(KeyRelease) > 0; }));
        std::vector<XKeyEvent> keys;
        for (const XEvent& e : user.events) {
            if ((e.type == KeyPress || e.type == KeyRelease) && e.xkey.keycode == keyA) {
                keys.push_back(e.xkey);
            }
        }
        ASSERT_EQ(keys.size(), 2u) << "flags " << row.flags;
        EXPECT_EQ(keys[0].type, KeyPress);
        constexpr unsigned checked = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
        EXPECT_EQ(keys[0].state & checked, row.expectedState) << "flags " << row.flags;
        EXPECT_EQ(keys[1].state & checked, row.expectedState) << "flags " << row.flags;
        // The user's Control is down again afterwards.
        EXPECT_TRUE(keyIsDown(user.display(), leftCtrl));
    }
    XTestFakeKeyEvent(user.display(), leftCtrl, False, CurrentTime);
    XSync(user.display(), False);
}

TEST(X11KeyboardOutput, UnknownKeyCodeIsRefused) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    auto x = XConnection::open();
    ASSERT_TRUE(x);
    EventMarker marker(SystemClock::shared());
    X11KeyboardOutput keyboard(*x, marker);
    EXPECT_FALSE(keyboard.postKey(52, 0, true));
}

TEST(X11KeyboardLayout, FindsKeysOfTheServersLayout) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    auto layout = X11KeyboardLayout::open();
    ASSERT_TRUE(layout);
    // The test server runs the US layout.
    EXPECT_EQ(KeyLayout::keyCode("+", *layout), std::nullopt);
    EXPECT_EQ(KeyLayout::keyCode("=", *layout), 24);
    EXPECT_EQ(KeyLayout::keyCode("-", *layout), 27);
    EXPECT_EQ(KeyLayout::keyCode("a", *layout), 0);
}

} // namespace
} // namespace ferlune
