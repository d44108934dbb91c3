// gtest and Qt first: Xlib's None, Bool and Status macros break their headers.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Keys/Linux/X11InputState.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/X11/X11TestSession.h"
#include "Support/RequireService.h"

#include <X11/extensions/XTest.h>
#include <linux/input-event-codes.h>

#include <chrono>
#include <functional>

namespace ferlune {
namespace {

// Runs the event loop, which reads the state's events, until `done` or a few seconds pass.
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

TEST(X11InputState, FollowsTheModifiersAndButtonsTheUserHolds) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    int argc = 0;
    QCoreApplication application(argc, nullptr);
    X11TestSession user;
    ASSERT_TRUE(user);
    constexpr unsigned leftShift = KEY_LEFTSHIFT + 8;
    // Held before the state is made: known from its first reading, before any event.
    XTestFakeKeyEvent(user.display(), leftShift, True, CurrentTime);
    XSync(user.display(), False);
    auto state = X11InputState::create(SystemClock::shared());
    ASSERT_TRUE(state);
    EXPECT_NE(state->modifierFlags() & ModifierFlags::shift, 0u);
    XTestFakeKeyEvent(user.display(), leftShift, False, CurrentTime);
    XSync(user.display(), False);
    EXPECT_TRUE(eventually([&] { return (state->modifierFlags() & ModifierFlags::shift) == 0; }));

    struct Row {
        const char* what;
        std::function<void(bool down)> press;
        std::function<bool()> held;
    };
    const auto key = [&](unsigned evdev) {
        return [&user, evdev](bool down) {
            XTestFakeKeyEvent(user.display(), evdev + 8, down ? True : False, CurrentTime);
        };
    };
    const auto flag = [&](std::uint64_t bit) { return [&state, bit] { return (state->modifierFlags() & bit) != 0; }; };
    const Row rows[] = {
        {"control", key(KEY_LEFTCTRL), flag(ModifierFlags::control)},
        {"alt", key(KEY_LEFTALT), flag(ModifierFlags::option)},
        {"super", key(KEY_LEFTMETA), flag(ModifierFlags::command)},
        {"left button", [&](bool down) { XTestFakeButtonEvent(user.display(), 1, down ? True : False, CurrentTime); },
         [&] { return state->mouseButtonsHeld(); }},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(row.held()) << row.what;
        row.press(true);
        XSync(user.display(), False);
        EXPECT_TRUE(eventually(row.held)) << row.what << " pressed";
        row.press(false);
        XSync(user.display(), False);
        EXPECT_TRUE(eventually([&] { return !row.held(); })) << row.what << " released";
    }
}

} // namespace
} // namespace ferlune
