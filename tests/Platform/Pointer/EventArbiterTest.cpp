#include "Platform/Pointer/EventArbiter.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Pointer/Sim/SimEventTap.h"
#include "Platform/Pointer/Sim/SimPointer.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using Type = PointerEvent::Type;

PointerEvent event(Type type, double dx = 0, double dy = 0) {
    return PointerEvent{type, Point{400, 300}, dx, dy, false};
}
const PointerEvent down = event(Type::leftMouseDown);
const PointerEvent up = event(Type::leftMouseUp);

class EventArbiterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(arbiter.install());
        arbiter.onClickDuringSlide = [this] { ++clicksDuringSlide; };
    }

    std::vector<Type> postedTypes() const {
        std::vector<Type> types;
        for (const PointerEvent& e : tap.posted) {
            EXPECT_TRUE(e.marked);
            types.push_back(e.type);
        }
        return types;
    }

    ManualScheduler main{100};
    SimEventTap tap;
    SimPointer pointer;
    EventArbiter arbiter{tap, pointer, main, main};
    int clicksDuringSlide = 0;
};

TEST_F(EventArbiterTest, WithoutHoldEverythingPassesAndOnlyTheLastDownIsNoted) {
    const PointerEvent passing[] = {
        event(Type::mouseMoved, 3, 4),       event(Type::scrollWheel),       down,
        event(Type::leftMouseDragged, 1, 0), event(Type::rightMouseDragged), event(Type::otherMouseDragged)};
    for (const PointerEvent& e : passing) {
        EXPECT_TRUE(tap.deliver(e)) << static_cast<int>(e.type);
    }
    EXPECT_TRUE(arbiter.lastDownPassed());
    EXPECT_TRUE(tap.deliver(up));
    EXPECT_FALSE(arbiter.lastDownPassed());
    EXPECT_TRUE(tap.posted.empty());
    EXPECT_TRUE(pointer.warps.empty());
    EXPECT_FALSE(tap.clickControl);
    EXPECT_EQ(main.pendingCount(), 0u);
}

TEST_F(EventArbiterTest, ClicksHeldDuringTheHoldAreRepostedInOrderSoonAfterItEnds) {
    double deadline = main.now() + 0.35;
    arbiter.setHold(deadline);
    EXPECT_TRUE(tap.clickControl);
    EXPECT_FALSE(tap.deliver(down));
    main.advance(0.1);
    EXPECT_FALSE(tap.deliver(up));
    EXPECT_EQ(arbiter.heldCount(), 2u);

    main.advanceTo(deadline);
    EXPECT_TRUE(tap.posted.empty());
    main.advanceTo(deadline + EventArbiter::flushTimerInterval + EventArbiter::flushDelay + 1e-9);
    EXPECT_EQ(postedTypes(), (std::vector<Type>{Type::leftMouseDown, Type::leftMouseUp}));
    EXPECT_FALSE(arbiter.lastDownPassed());
    EXPECT_FALSE(tap.clickControl);

    // The re-posted copies come back through the tap untouched, also when a new hold is on.
    arbiter.setHold(main.now() + 1);
    for (const PointerEvent& e : tap.posted) {
        EXPECT_TRUE(tap.deliver(e));
    }
    EXPECT_EQ(arbiter.heldCount(), 0u);
}

TEST_F(EventArbiterTest, ClearedHoldFlushesOnceEvenWhenTheNextEventFlushesFirst) {
    arbiter.setHold(main.now() + 1);
    tap.deliver(down);
    arbiter.setHold(std::nullopt);
    EXPECT_TRUE(tap.posted.empty());
    // The next event through the tap flushes at once; the delayed flush then finds nothing to do.
    EXPECT_TRUE(tap.deliver(event(Type::mouseMoved, 1, 1)));
    EXPECT_EQ(postedTypes(), (std::vector<Type>{Type::leftMouseDown}));
    main.advance(1);
    EXPECT_EQ(tap.posted.size(), 1u);
    EXPECT_TRUE(arbiter.lastDownPassed());
    // Its up passes straight through.
    EXPECT_TRUE(tap.deliver(up));
}

TEST_F(EventArbiterTest, DoubleTapDropsHeldClicksAndSwallowsClicksForAMoment) {
    arbiter.setHold(main.now() + 0.35);
    tap.deliver(down);
    tap.deliver(up);
    arbiter.doubleTapFired();
    EXPECT_EQ(arbiter.heldCount(), 0u);
    EXPECT_EQ(arbiter.holdDeadline(), std::nullopt);
    EXPECT_TRUE(tap.clickControl);
    EXPECT_EQ(tap.discards, 1) << "the tap still withholds the dropped press";

    main.advance(0.1);
    EXPECT_FALSE(tap.deliver(down));
    EXPECT_FALSE(tap.deliver(up));
    EXPECT_EQ(tap.discards, 2) << "a swallowed press is dropped for good";
    main.advance(0.25);
    EXPECT_TRUE(tap.posted.empty());
    EXPECT_FALSE(tap.clickControl);
    EXPECT_TRUE(tap.deliver(down));
    EXPECT_TRUE(tap.deliver(up));
}

TEST_F(EventArbiterTest, UpOfADownThatPassedBeforeTheSwallowWindowPasses) {
    EXPECT_TRUE(tap.deliver(down));
    arbiter.doubleTapFired();
    EXPECT_TRUE(tap.deliver(up));
    EXPECT_FALSE(arbiter.lastDownPassed());
    EXPECT_FALSE(tap.deliver(up));
    EXPECT_EQ(tap.discards, 0) << "nothing was withheld";
}

TEST_F(EventArbiterTest, UpOfADownThatPassedBeforeTheHoldIsNeverHeld) {
    // Held and then dropped by a double tap, this up would leave the button pressed in the window below.
    EXPECT_TRUE(tap.deliver(down));
    arbiter.setHold(main.now() + 0.35);
    EXPECT_TRUE(tap.deliver(up));
    EXPECT_EQ(arbiter.heldCount(), 0u);
}

TEST_F(EventArbiterTest, AnUpWithNothingHeldPassesDuringAHoldWhateverCameBefore) {
    // Its down was swallowed after a double tap; the window ends, a new hold begins, and the up arrives.
    arbiter.doubleTapFired();
    EXPECT_FALSE(tap.deliver(down));
    main.advance(EventArbiter::swallowWindow + 0.01);
    arbiter.setHold(main.now() + 0.35);
    EXPECT_FALSE(arbiter.lastDownPassed());
    EXPECT_TRUE(tap.deliver(up));
    EXPECT_EQ(arbiter.heldCount(), 0u);
    EXPECT_FALSE(arbiter.lastDownPassed());
    // A down during the hold is still held, and its up after it.
    EXPECT_FALSE(tap.deliver(down));
    EXPECT_FALSE(tap.deliver(up));
    EXPECT_EQ(arbiter.heldCount(), 2u);
}

TEST_F(EventArbiterTest, ClicksTheTapOnlyHeardOfAreNeitherHeldNorSwallowed) {
    // The tap has no hold on the button (its grab was refused, or the press came before the grab): the click
    // reaches its window whatever the answer, so holding it would deliver it twice.
    PointerEvent heardDown = down;
    PointerEvent heardUp = up;
    heardDown.passesAnyway = heardUp.passesAnyway = true;
    struct Case {
        const char* name;
        void (*start)(EventArbiter&, ManualScheduler&);
    };
    const Case cases[] = {
        {"during a hold", [](EventArbiter& a, ManualScheduler& m) { a.setHold(m.now() + 0.35); }},
        {"after a double tap", [](EventArbiter& a, ManualScheduler&) { a.doubleTapFired(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tap.posted.clear();
        c.start(arbiter, main);
        EXPECT_TRUE(tap.deliver(heardDown));
        EXPECT_TRUE(arbiter.lastDownPassed()) << "the window has the button down";
        EXPECT_TRUE(tap.deliver(heardUp));
        EXPECT_FALSE(arbiter.lastDownPassed());
        EXPECT_EQ(arbiter.heldCount(), 0u);
        main.advance(1);
        EXPECT_TRUE(tap.posted.empty()) << "nothing posted a second time";
    }
}

TEST_F(EventArbiterTest, DragWhileClicksAreHeldRepostsThemAndLetsTheDragThrough) {
    arbiter.setHold(main.now() + 0.35);
    EXPECT_FALSE(tap.deliver(down));
    EXPECT_TRUE(tap.deliver(event(Type::leftMouseDragged, 5, 0)));
    EXPECT_EQ(postedTypes(), (std::vector<Type>{Type::leftMouseDown}));
    EXPECT_TRUE(arbiter.bypassUntilUp());
    EXPECT_TRUE(tap.deliver(event(Type::leftMouseDragged, 5, 0)));
    EXPECT_TRUE(tap.deliver(up));
    EXPECT_FALSE(arbiter.bypassUntilUp());
    // The hold is still on for the next click.
    EXPECT_FALSE(tap.deliver(down));
}

TEST_F(EventArbiterTest, TheReleaseOfAHeldPressStaysWithItDuringASlide) {
    arbiter.setHold(main.now() + 0.35);
    EXPECT_FALSE(tap.deliver(down));
    // A slide pins the pointer before the button comes up.
    arbiter.cursor().pin({400, 300});
    EXPECT_FALSE(tap.deliver(up)) << "let through alone, it would release a button no window saw pressed";
    EXPECT_EQ(arbiter.heldCount(), 2u);
    arbiter.cursor().unpin(false);
    arbiter.setHold(std::nullopt);
    main.advance(EventArbiter::flushDelay + 0.01);
    EXPECT_EQ(postedTypes(), (std::vector<Type>{Type::leftMouseDown, Type::leftMouseUp}));
    EXPECT_FALSE(arbiter.lastDownPassed()) << "no button left down";
}

TEST_F(EventArbiterTest, PinnedPointerAbsorbsMovementAndSwallowsScrolling) {
    arbiter.cursor().pin({200, 150});
    EXPECT_FALSE(tap.deliver(event(Type::mouseMoved, 3, -1)));
    EXPECT_FALSE(tap.deliver(event(Type::rightMouseDragged, 2.5, 0)));
    EXPECT_FALSE(tap.deliver(event(Type::scrollWheel, 40, 40)));
    EXPECT_EQ(arbiter.cursor().absorbed(), (Point{5.5, -1}));
    EXPECT_EQ(pointer.position, (Point{200, 150}));
    EXPECT_EQ(pointer.warps.size(), 2u);

    EXPECT_TRUE(tap.deliver(down));
    EXPECT_EQ(clicksDuringSlide, 1);
    EXPECT_TRUE(tap.deliver(up));
    EXPECT_EQ(clicksDuringSlide, 1);
}

TEST_F(EventArbiterTest, ReleaseEverythingFreesThePointerAndRepostsHeldClicks) {
    arbiter.cursor().pin({10, 20});
    tap.deliver(event(Type::mouseMoved, 30, 30));
    arbiter.releaseEverything();
    EXPECT_FALSE(arbiter.cursor().isPinned());
    EXPECT_EQ(pointer.position, (Point{10, 20}));
    EXPECT_TRUE(pointer.associated);

    arbiter.setHold(main.now() + 1);
    tap.deliver(down);
    arbiter.releaseEverything();
    EXPECT_EQ(postedTypes(), (std::vector<Type>{Type::leftMouseDown}));
    EXPECT_EQ(arbiter.holdDeadline(), std::nullopt);
    EXPECT_FALSE(tap.clickControl);
}

TEST_F(EventArbiterTest, ReleaseInsideTheSwallowWindowClearsItFirst) {
    arbiter.doubleTapFired();
    arbiter.releaseEverything();
    EXPECT_EQ(arbiter.swallowUntil(), 0);
    EXPECT_TRUE(tap.deliver(down));
}

TEST_F(EventArbiterTest, InstallTwiceMakesOneTapAndFailureIsReported) {
    EXPECT_TRUE(arbiter.install());
    EXPECT_EQ(tap.installCount, 1);
    arbiter.uninstall();
    EXPECT_FALSE(tap.isInstalled());
    arbiter.uninstall();

    SimEventTap failing;
    failing.failInstall = true;
    EventArbiter other(failing, pointer, main, main);
    EXPECT_FALSE(other.install());
    other.cursor().pin({1, 1});
    other.uninstall();
    EXPECT_FALSE(other.cursor().isPinned());
}

TEST_F(EventArbiterTest, ScheduledWorkOutlivingTheArbiterDoesNothing) {
    auto local = std::make_unique<EventArbiter>(tap, pointer, main, main);
    local->setHold(main.now() + 0.1);
    local->doubleTapFired();
    local.reset();
    EXPECT_FALSE(tap.isInstalled());
    main.advance(1);
}

} // namespace
} // namespace ferlune
