// gtest first: Xlib's None and Bool macros break its headers.
#include <gtest/gtest.h>

#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Pointer/EventArbiter.h"
#include "Platform/Pointer/EventMarker.h"
#include "Platform/Pointer/Linux/X11EventTap.h"
#include "Platform/Pointer/Linux/X11Pointer.h"
#include "Platform/X11/X11TestSession.h"
#include "Platform/X11/XConnection.h"
#include "Support/RequireService.h"

#include <X11/extensions/XTest.h>

#include <tuple>
#include <vector>
// After the Xlib headers it needs.
#include "Support/PhysicalMouse.h"

namespace ferlune {
namespace {

// The arbiter's timers run on a manual scheduler; the X server is real.
class X11EventTapTest : public ::testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
        x = XConnection::open();
        ASSERT_TRUE(user && x);
        pointer = std::make_unique<X11Pointer>(*x);
        tap = std::make_unique<X11EventTap>(*x, marker);
        arbiter = std::make_unique<EventArbiter>(*tap, *pointer, main, main);
        ASSERT_TRUE(arbiter->install());
        mouse = std::make_unique<PhysicalMouse>(user.display());
        ASSERT_TRUE(*mouse);
    }
    void TearDown() override {
        mouse.reset();
        arbiter.reset();
        tap.reset();
        pointer.reset();
    }

    // The user's own mouse, not the XTEST device that re-posted clicks come from.
    void click() {
        mouse->button(1, true);
        mouse->button(1, false);
    }
    // Lets the server see the arbiter's latest requests (the grab) before the user acts.
    void settle() {
        XSync(x->display(), False);
        x->dispatchPending();
    }

    X11TestSession user;
    std::unique_ptr<XConnection> x;
    ManualScheduler main{1000};
    EventMarker marker{main};
    std::unique_ptr<X11Pointer> pointer;
    std::unique_ptr<X11EventTap> tap;
    std::unique_ptr<EventArbiter> arbiter;
    std::unique_ptr<PhysicalMouse> mouse;
};

TEST_F(X11EventTapTest, PinnedPointerStaysPutWhileItsMovementAddsUp) {
    pointer->warp({500, 400});
    arbiter->cursor().pin({500, 400});
    settle();
    for (int i = 0; i < 4; ++i) {
        XTestFakeRelativeMotionEvent(user.display(), 3, -2, CurrentTime);
    }
    XSync(user.display(), False);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->cursor().absorbed().x >= 12; }));
    EXPECT_EQ(arbiter->cursor().absorbed(), (Point{12, -8}));
    EXPECT_EQ(pointer->location(), (Point{500, 400}));

    arbiter->cursor().unpin(true);
    EXPECT_EQ(pointer->location(), (Point{512, 392}));
    // Free again: the next movement moves the pointer.
    XTestFakeRelativeMotionEvent(user.display(), 3, 0, CurrentTime);
    XSync(user.display(), False);
    EXPECT_TRUE(user.waitFor(x.get(), [&] { return pointer->location() == Point{515, 392}; }));
}

TEST_F(X11EventTapTest, HeldClickIsReplayedToItsWindowAfterTheHold) {
    Window window = user.createWindow(100, 100, 300, 300, ButtonPressMask | ButtonReleaseMask);
    pointer->warp({250, 250});
    arbiter->setHold(main.now() + 0.35);
    settle();
    click();
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->heldCount() == 2; }));
    EXPECT_EQ(user.countOf(ButtonPress), 0);

    main.advance(0.5);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(ButtonRelease) == 1; }));
    ASSERT_EQ(user.countOf(ButtonPress), 1);
    for (const XEvent& e : user.events) {
        if (e.type == ButtonPress) {
            EXPECT_EQ(e.xbutton.window, window);
            EXPECT_EQ(e.xbutton.button, 1u);
        }
    }
    // The copies passed the tap as our own: nothing is held again.
    EXPECT_EQ(arbiter->heldCount(), 0u);
}

TEST_F(X11EventTapTest, APressHeldPastTheDeadlineArrivesAsAPressAndARelease) {
    Window window = user.createWindow(100, 100, 300, 300, ButtonPressMask | ButtonReleaseMask);
    pointer->warp({250, 250});
    arbiter->setHold(main.now() + 0.35);
    settle();
    mouse->button(1, true);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->heldCount() == 1; }));
    // The deadline passes while the button is still down; then the user lets go.
    main.advance(0.5);
    settle();
    mouse->button(1, false);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(ButtonRelease) >= 1; }));
    user.waitFor(
        x.get(), [] { return false; }, 0.2);
    std::vector<int> order;
    for (const XEvent& e : user.events) {
        if ((e.type == ButtonPress || e.type == ButtonRelease) && e.xbutton.window == window) {
            order.push_back(e.type);
        }
    }
    EXPECT_EQ(order, (std::vector<int>{ButtonPress, ButtonRelease}));
    EXPECT_EQ(x->queryPointer().mask & Button1Mask, 0u) << "no button left down";
}

// The window's button and motion events, in order, as (type, x, y).
std::vector<std::tuple<int, int, int>> pointerEventsOf(const X11TestSession& user, Window window) {
    std::vector<std::tuple<int, int, int>> seen;
    for (const XEvent& e : user.events) {
        if ((e.type == ButtonPress || e.type == ButtonRelease) && e.xbutton.window == window) {
            seen.emplace_back(e.type, e.xbutton.x_root, e.xbutton.y_root);
        }
    }
    return seen;
}

TEST_F(X11EventTapTest, APlainMoveAfterAHeldClickLeavesItHeldForADoubleTap) {
    user.createWindow(100, 100, 300, 300, ButtonPressMask | ButtonReleaseMask);
    pointer->warp({250, 250});
    mouse->moveTo(250, 250);
    arbiter->setHold(main.now() + 0.35);
    settle();
    click();
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->heldCount() == 2; }));
    mouse->moveTo(260, 255);
    user.waitFor(
        x.get(), [] { return false; }, 0.2);
    EXPECT_EQ(arbiter->heldCount(), 2u) << "a move is no drag: the click stays held";
    EXPECT_EQ(user.countOf(ButtonPress), 0);
}

TEST_F(X11EventTapTest, ADragBegunDuringTheHoldReachesItsWindowAsADrag) {
    Window window = user.createWindow(100, 100, 300, 300, ButtonPressMask | ButtonReleaseMask);
    pointer->warp({150, 150});
    mouse->moveTo(150, 150);
    arbiter->setHold(main.now() + 0.35);
    settle();
    mouse->button(1, true);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->heldCount() == 1 || user.countOf(ButtonPress) == 1; }));
    for (int step = 1; step <= 5; ++step) {
        mouse->moveTo(150 + 20 * step, 150 + 10 * step);
        user.waitFor(
            x.get(), [] { return false; }, 0.02);
    }
    mouse->button(1, false);
    main.advance(0.5);
    settle();
    user.waitFor(
        x.get(), [] { return false; }, 0.3);
    const auto seen = pointerEventsOf(user, window);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_tuple(ButtonPress, 150, 150)) << "pressed where the drag began";
    EXPECT_EQ(seen[1], std::make_tuple(ButtonRelease, 250, 200)) << "released where it ended";
}

TEST_F(X11EventTapTest, ClickDroppedByADoubleTapNeverArrives) {
    user.createWindow(100, 100, 300, 300, ButtonPressMask | ButtonReleaseMask);
    pointer->warp({250, 250});
    arbiter->setHold(main.now() + 0.35);
    settle();
    click();
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->heldCount() == 2; }));
    arbiter->doubleTapFired();
    main.advance(EventArbiter::swallowWindow + 0.1);
    settle();

    // A later click passes at once; had the dropped one been delivered, it would have come first.
    click();
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(ButtonRelease) >= 1; }));
    EXPECT_EQ(user.countOf(ButtonPress), 1);
    EXPECT_EQ(user.countOf(ButtonRelease), 1);
}

TEST_F(X11EventTapTest, RemovingTheTapLetsAPressFrozenUnderItsGrabGo) {
    user.createWindow(100, 100, 300, 300, ButtonPressMask | ButtonReleaseMask);
    pointer->warp({250, 250});
    arbiter->setHold(main.now() + 0.35);
    settle();
    // The server freezes the pointer at this press until the tap answers; the tap goes away before reading it.
    mouse->button(1, true);
    arbiter.reset();
    tap.reset();

    mouse->button(1, false);
    EXPECT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(ButtonRelease) == 1; })) << "the pointer stayed frozen";
    EXPECT_EQ(user.countOf(ButtonPress), 1);
}

// Another program's passive grab of the left button (with the Super modifier, so that plain clicks still reach
// their windows): the server refuses ours, since it would take the same presses.
class OtherProgramsGrab {
public:
    OtherProgramsGrab() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) {
            return;
        }
        int pointer = 0;
        XIGetClientPointer(display_, None, &pointer);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_ButtonPress);
        XIEventMask mask{pointer, sizeof bits, bits};
        XIGrabModifiers modifiers{};
        modifiers.modifiers = Mod4Mask;
        taken_ = XIGrabButton(display_, pointer, 1, DefaultRootWindow(display_), None, XIGrabModeAsync, XIGrabModeAsync,
                              False, &mask, 1, &modifiers) == 0;
        XSync(display_, False);
    }
    ~OtherProgramsGrab() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    OtherProgramsGrab(const OtherProgramsGrab&) = delete;
    OtherProgramsGrab& operator=(const OtherProgramsGrab&) = delete;

    explicit operator bool() const { return taken_; }

private:
    Display* display_;
    bool taken_ = false;
};

// The window's presses and releases, in order.
std::vector<int> buttonsOf(const X11TestSession& user, Window window) {
    std::vector<int> order;
    for (const XEvent& e : user.events) {
        if ((e.type == ButtonPress || e.type == ButtonRelease) && e.xbutton.window == window) {
            order.push_back(e.type);
        }
    }
    return order;
}

TEST_F(X11EventTapTest, WhileAnotherProgramHoldsTheButtonClicksPassUnheldAndOnce) {
    OtherProgramsGrab other;
    ASSERT_TRUE(other);
    Window window = user.createWindow(100, 100, 300, 300, ButtonPressMask | ButtonReleaseMask);
    pointer->warp({250, 250});
    mouse->moveTo(250, 250);
    arbiter->setHold(main.now() + 0.35);
    settle();
    click();
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(ButtonRelease) >= 1; })) << "the click was held";
    EXPECT_EQ(arbiter->heldCount(), 0u);
    // Past the hold: a click held as well as delivered would arrive a second time now.
    main.advance(0.5);
    settle();
    user.waitFor(
        x.get(), [] { return false; }, 0.2);
    EXPECT_EQ(buttonsOf(user, window), (std::vector<int>{ButtonPress, ButtonRelease}));
    EXPECT_EQ(x->queryPointer().mask & Button1Mask, 0u) << "no button left down";
    const auto limits = tap->limits();
    EXPECT_NE(limits.front().find("clicks pass unheld"), std::string::npos) << "the refusal is told";
}

TEST_F(X11EventTapTest, APressJustBeforeTheGrabIsCountedAndArrivesOnce) {
    Window window = user.createWindow(100, 100, 300, 300, ButtonPressMask | ButtonReleaseMask);
    pointer->warp({250, 250});
    mouse->moveTo(250, 250);
    settle();
    // The server has the press before the grab; its raw event is still unread when the grab is taken.
    mouse->button(1, true);
    arbiter->setHold(main.now() + 0.35);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->lastDownPassed(); })) << "the press was lost";
    EXPECT_EQ(arbiter->heldCount(), 0u);
    mouse->button(1, false);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return !arbiter->lastDownPassed(); }));
    EXPECT_EQ(arbiter->heldCount(), 0u) << "its release is no click of its own";
    EXPECT_EQ(buttonsOf(user, window), (std::vector<int>{ButtonPress, ButtonRelease}));

    // The hold goes on and the grab holds the next click as usual, until the hold ends.
    click();
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->heldCount() == 2; }));
    EXPECT_EQ(user.countOf(ButtonPress), 1);
    main.advance(0.5);
    settle();
    user.waitFor(
        x.get(), [] { return false; }, 0.2);
    EXPECT_EQ(buttonsOf(user, window), (std::vector<int>{ButtonPress, ButtonRelease, ButtonPress, ButtonRelease}));
    EXPECT_EQ(x->queryPointer().mask & Button1Mask, 0u) << "no button left down";
}

TEST_F(X11EventTapTest, ClickWithoutHoldPassesAtOnce) {
    user.createWindow(100, 100, 300, 300, ButtonPressMask | ButtonReleaseMask);
    pointer->warp({250, 250});
    settle();
    click();
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(ButtonRelease) == 1; }));
    EXPECT_EQ(user.countOf(ButtonPress), 1);
    EXPECT_FALSE(arbiter->lastDownPassed());
}

} // namespace
} // namespace ferlune
