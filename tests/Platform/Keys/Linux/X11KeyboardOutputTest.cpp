// gtest first: Xlib's None and Bool macros break its headers.
#include <gtest/gtest.h>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Keys/KeyLayout.h"
#include "Platform/Keys/Linux/X11KeyboardLayout.h"
#include "Platform/Keys/Linux/X11KeyboardOutput.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Keys/VirtualKeyCodes.h"
#include "Platform/Pointer/EventMarker.h"
#include "Platform/X11/X11TestSession.h"
#include "Platform/X11/XConnection.h"
#include "Support/RequireService.h"

#include <X11/extensions/XTest.h>
#include <linux/input-event-codes.h>

#include <memory>
#include <optional>
#include <vector>

namespace ferlune {
namespace {

constexpr unsigned leftCtrl = KEY_LEFTCTRL + 8;

bool keyIsDown(Display* display, unsigned keycode) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1;
}

// The user's session on the test command's X server, and the program's keyboard output on a connection of its own.
class X11KeyboardOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
        x = XConnection::open();
        ASSERT_TRUE(user && x);
        ASSERT_TRUE(x->hasXTest());
        keyboard.emplace(*x, marker);
    }

    // A window of the user's that has the keyboard focus and hears the keys.
    Window focusedWindow() {
        const Window window = user.createWindow(50, 50, 200, 200, KeyPressMask | KeyReleaseMask);
        user.focus(window);
        return window;
    }

    X11TestSession user;
    std::unique_ptr<XConnection> x;
    EventMarker marker{SystemClock::shared()};
    std::optional<X11KeyboardOutput> keyboard;
};

TEST_F(X11KeyboardOutputTest, KeyCarriesExactlyItsFlagsWhileTheUserHoldsControl) {
    focusedWindow();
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
        ASSERT_TRUE(keyboard->postKey(0, row.flags, true));
        ASSERT_TRUE(keyboard->postKey(0, row.flags, false));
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

// Every key the server has down, as X keycodes.
std::vector<unsigned> keysDown(Display* display) {
    std::vector<unsigned> down;
    for (unsigned keycode = 8; keycode < 256; ++keycode) {
        if (keyIsDown(display, keycode)) {
            down.push_back(keycode);
        }
    }
    return down;
}

TEST_F(X11KeyboardOutputTest, CombinationsArriveAsTypedAndLeaveNoKeyDown) {
    const Window window = focusedWindow();

    constexpr int super = KEY_LEFTMETA + 8;
    constexpr int ctrl = KEY_LEFTCTRL + 8;
    constexpr int shift = KEY_LEFTSHIFT + 8;
    constexpr int alt = KEY_LEFTALT + 8;
    // Key presses (+) and releases (-) the window sees, by X keycode.
    struct Case {
        const char* name;
        std::uint16_t keyCode;
        std::uint64_t flags;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"Super alone", 55, 0, {super, -super}},
        {"Super recorded with its own flag", 55, ModifierFlags::command, {super, -super}},
        {"Ctrl recorded with Shift", 59, ModifierFlags::control | ModifierFlags::shift, {shift, ctrl, -ctrl, -shift}},
        {"Super+A", 0, ModifierFlags::command, {super, KEY_A + 8, -(KEY_A + 8), -super}},
        {"Ctrl+Shift+Tab",
         48,
         ModifierFlags::control | ModifierFlags::shift,
         {shift, ctrl, KEY_TAB + 8, -(KEY_TAB + 8), -ctrl, -shift}},
        {"Alt+F1", 122, ModifierFlags::option, {alt, KEY_F1 + 8, -(KEY_F1 + 8), -alt}},
    };
    for (const Case& c : cases) {
        // The window manager may still move the focus after the previous test's windows went away.
        user.focus(window);
        user.events.clear();
        ASSERT_TRUE(keyboard->postKey(c.keyCode, c.flags, true)) << c.name;
        ASSERT_TRUE(keyboard->postKey(c.keyCode, c.flags, false)) << c.name;
        XSync(x->display(), False);
        const auto count = static_cast<int>(c.expected.size());
        ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(KeyPress) + user.countOf(KeyRelease) >= count; }))
            << c.name;
        user.waitFor(
            x.get(), [] { return false; }, 0.05);
        std::vector<int> seen;
        for (const XEvent& e : user.events) {
            if (e.type == KeyPress || e.type == KeyRelease) {
                seen.push_back(e.type == KeyPress ? static_cast<int>(e.xkey.keycode)
                                                  : -static_cast<int>(e.xkey.keycode));
            }
        }
        EXPECT_EQ(seen, c.expected) << c.name;
        EXPECT_EQ(keysDown(user.display()), std::vector<unsigned>{}) << c.name;
    }
    // Print, which no combination can hold, posts too (the window manager may take it for its screenshot tool).
    ASSERT_TRUE(keyboard->postKey(VirtualKeyCodes::printKey, 0, true));
    ASSERT_TRUE(keyboard->postKey(VirtualKeyCodes::printKey, 0, false));
    XSync(x->display(), False);
    EXPECT_EQ(keysDown(user.display()), std::vector<unsigned>{});
}

TEST_F(X11KeyboardOutputTest, ABareModifierTheUserHoldsIsHeldAgainAfterwards) {
    constexpr unsigned super = KEY_LEFTMETA + 8;
    XTestFakeKeyEvent(user.display(), super, True, CurrentTime);
    XSync(user.display(), False);
    ASSERT_TRUE(keyboard->postKey(55, 0, true));
    ASSERT_TRUE(keyboard->postKey(55, 0, false));
    XSync(x->display(), False);
    EXPECT_EQ(keysDown(user.display()), std::vector<unsigned>{super});
    XTestFakeKeyEvent(user.display(), super, False, CurrentTime);
    XSync(user.display(), False);
    EXPECT_EQ(keysDown(user.display()), std::vector<unsigned>{});
}

TEST_F(X11KeyboardOutputTest, UnknownKeyCodeIsRefused) {
    EXPECT_FALSE(keyboard->postKey(52, 0, true));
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
