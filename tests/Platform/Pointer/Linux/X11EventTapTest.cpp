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

#include <memory>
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
    void pause(double seconds) {
        user.waitFor(
            x.get(), [] { return false; }, seconds);
    }
    // The window the clicks aim at, with the pointer over it at (250, 250).
    Window clickTarget(long events = ButtonPressMask | ButtonReleaseMask) {
        Window window = user.createWindow(100, 100, 300, 300, events);
        pointer->warp({250, 250});
        return window;
    }
    // The corner's click hold, as a finger on a corner starts it, seen by the server before the user acts.
    void holdClicks() {
        arbiter->setHold(main.now() + holdLength);
        settle();
    }

    static constexpr double holdLength = 0.35;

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
    Window window = clickTarget();
    holdClicks();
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

TEST_F(X11EventTapTest, APlainMoveAfterAHeldClickLeavesItHeldForADoubleTap) {
    clickTarget();
    mouse->moveTo(250, 250);
    holdClicks();
    click();
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->heldCount() == 2; }));
    mouse->moveTo(260, 255);
    pause(0.2);
    EXPECT_EQ(arbiter->heldCount(), 2u) << "a move is no drag: the click stays held";
    EXPECT_EQ(user.countOf(ButtonPress), 0);
}

TEST_F(X11EventTapTest, ClickDroppedByADoubleTapNeverArrives) {
    clickTarget();
    holdClicks();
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
    clickTarget();
    holdClicks();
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
    Window window = clickTarget();
    mouse->moveTo(250, 250);
    holdClicks();
    click();
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(ButtonRelease) >= 1; })) << "the click was held";
    EXPECT_EQ(arbiter->heldCount(), 0u);
    // Past the hold: a click held as well as delivered would arrive a second time now.
    main.advance(0.5);
    settle();
    pause(0.2);
    EXPECT_EQ(buttonsOf(user, window), (std::vector<int>{ButtonPress, ButtonRelease}));
    EXPECT_EQ(x->queryPointer().mask & Button1Mask, 0u) << "no button left down";
    const auto limits = tap->limits();
    EXPECT_NE(limits.front().find("clicks pass unheld"), std::string::npos) << "the refusal is told";
}

TEST_F(X11EventTapTest, APressJustBeforeTheGrabIsCountedAndArrivesOnce) {
    Window window = clickTarget();
    mouse->moveTo(250, 250);
    settle();
    // The server has the press before the grab; its raw event is still unread when the grab is taken.
    mouse->button(1, true);
    arbiter->setHold(main.now() + holdLength);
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
    pause(0.2);
    EXPECT_EQ(buttonsOf(user, window), (std::vector<int>{ButtonPress, ButtonRelease, ButtonPress, ButtonRelease}));
    EXPECT_EQ(x->queryPointer().mask & Button1Mask, 0u) << "no button left down";
}

// The window's button and motion events, in order, as (type, x, y).
std::vector<std::tuple<int, int, int>> pointerEventsOf(const X11TestSession& user, Window window) {
    std::vector<std::tuple<int, int, int>> seen;
    for (const XEvent& e : user.events) {
        if ((e.type == ButtonPress || e.type == ButtonRelease) && e.xbutton.window == window) {
            seen.emplace_back(e.type, e.xbutton.x_root, e.xbutton.y_root);
        } else if (e.type == MotionNotify && e.xmotion.window == window) {
            seen.emplace_back(e.type, e.xmotion.x_root, e.xmotion.y_root);
        }
    }
    return seen;
}

// The user's hand, on the server's own mouse or on the XTEST device that tools like xdotool drive.
class UserHand {
public:
    UserHand(Display* display, bool physical) : display_(display) {
        if (physical) {
            mouse_ = std::make_unique<PhysicalMouse>(display);
        }
    }
    void moveTo(int x, int y) {
        if (mouse_) {
            mouse_->moveTo(x, y);
            return;
        }
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XSync(display_, False);
    }
    void button(bool down) {
        if (mouse_) {
            mouse_->button(1, down);
            return;
        }
        XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
        XSync(display_, False);
    }

private:
    Display* display_;
    std::unique_ptr<PhysicalMouse> mouse_;
};

class X11EventTapHandTest : public X11EventTapTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        X11EventTapTest::SetUp();
        hand = std::make_unique<UserHand>(user.display(), GetParam());
    }
    void TearDown() override {
        hand.reset();
        X11EventTapTest::TearDown();
    }
    // The window the hand clicks, under the hand at (x, y), with the click hold on.
    Window holdOverWindowAt(int handX, int handY) {
        Window window = user.createWindow(100, 100, 300, 300, ButtonPressMask | ButtonReleaseMask | ButtonMotionMask);
        hand->moveTo(handX, handY);
        holdClicks();
        return window;
    }
    // Nothing is left held, frozen or down: a plain click reaches the window at once, and alone.
    void expectAllLetGo(Window window) {
        EXPECT_EQ(arbiter->heldCount(), 0u);
        EXPECT_EQ(x->queryPointer().mask & Button1Mask, 0u) << "a button left down";
        main.advance(EventArbiter::swallowWindow + 0.1);
        settle();
        const std::size_t before = pointerEventsOf(user, window).size();
        hand->button(true);
        hand->button(false);
        ASSERT_TRUE(user.waitFor(x.get(), [&] { return pointerEventsOf(user, window).size() >= before + 2; }))
            << "the pointer stayed frozen";
        const auto seen = pointerEventsOf(user, window);
        EXPECT_EQ(std::get<0>(seen[before]), ButtonPress);
        EXPECT_EQ(std::get<0>(seen[before + 1]), ButtonRelease);
    }

    std::unique_ptr<UserHand> hand;
};

TEST_P(X11EventTapHandTest, ADragDuringTheHoldReachesItsWindowAsADragWhileItHappens) {
    Window window = holdOverWindowAt(150, 150);
    hand->button(true);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->heldCount() == 1; }));
    EXPECT_EQ(user.countOf(ButtonPress), 0) << "a press alone stays held for a double tap";
    for (int step = 1; step <= 5; ++step) {
        hand->moveTo(150 + 20 * step, 150 + 10 * step);
        pause(0.02);
    }
    // The drag let the press go before the hold's deadline and before the button came up.
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(MotionNotify) >= 1; })) << "the drag was not seen";
    EXPECT_EQ(user.countOf(ButtonPress), 1);
    hand->button(false);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(ButtonRelease) == 1; }));

    const auto seen = pointerEventsOf(user, window);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), std::make_tuple(ButtonPress, 150, 150)) << "pressed where the drag began";
    EXPECT_EQ(seen.back(), std::make_tuple(ButtonRelease, 250, 200)) << "released where it ended";
    for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(std::get<0>(seen[i]), MotionNotify);
    }
    EXPECT_EQ(seen[seen.size() - 2], std::make_tuple(MotionNotify, 250, 200)) << "the whole way";
    expectAllLetGo(window);
}

TEST_P(X11EventTapHandTest, APressHeldPastTheDeadlineReachesItsWindowWhileTheButtonIsDown) {
    Window window = holdOverWindowAt(250, 250);
    hand->button(true);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->heldCount() == 1; }));
    EXPECT_EQ(user.countOf(ButtonPress), 0);

    main.advance(0.5);
    EXPECT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(ButtonPress) == 1; }))
        << "a press and hold became a click";
    EXPECT_EQ(user.countOf(ButtonRelease), 0);
    hand->button(false);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(ButtonRelease) == 1; }));
    EXPECT_EQ(pointerEventsOf(user, window),
              (std::vector<std::tuple<int, int, int>>{{ButtonPress, 250, 250}, {ButtonRelease, 250, 250}}));
    expectAllLetGo(window);
}

TEST_P(X11EventTapHandTest, ClicksClaimedByADoubleTapNeverReachTheWindow) {
    Window window = holdOverWindowAt(250, 250);
    // The first click is held; the second, a moment later, waits in the server behind it.
    hand->button(true);
    hand->button(false);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->heldCount() == 2; }));
    hand->button(true);
    hand->button(false);
    pause(0.05);
    arbiter->doubleTapFired();
    settle();
    pause(0.2);
    EXPECT_TRUE(pointerEventsOf(user, window).empty());
    expectAllLetGo(window);
}

TEST_P(X11EventTapHandTest, APressClaimedWhileTheButtonIsStillDownNeverReachesTheWindow) {
    Window window = holdOverWindowAt(250, 250);
    hand->button(true);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return arbiter->heldCount() == 1; }));
    arbiter->doubleTapFired();
    settle();
    hand->moveTo(260, 260);
    hand->button(false);
    pause(0.2);
    EXPECT_TRUE(pointerEventsOf(user, window).empty());
    expectAllLetGo(window);
}

INSTANTIATE_TEST_SUITE_P(Devices, X11EventTapHandTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& device) {
                             return device.param ? "XvfbMouse" : "XTest";
                         });

TEST_F(X11EventTapTest, ClickWithoutHoldPassesAtOnce) {
    clickTarget();
    settle();
    click();
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return user.countOf(ButtonRelease) == 1; }));
    EXPECT_EQ(user.countOf(ButtonPress), 1);
    EXPECT_FALSE(arbiter->lastDownPassed());
}

} // namespace
} // namespace ferlune
