#include "Platform/Pointer/CursorHold.h"
#include "Platform/Pointer/Sim/SimPointer.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

class CursorHoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two screens side by side; the right one is shorter.
        pointer.screens = {Rect{0, 0, 1440, 900}, Rect{1440, 0, 1280, 800}};
    }
    SimPointer pointer;
};

TEST_F(CursorHoldTest, CancelledSlideAppliesMovementClampedInsideTheFarEdge) {
    CursorHold hold(pointer);
    hold.pin({2600, 400});
    EXPECT_FALSE(pointer.associated);
    hold.absorb(300, 0);
    hold.absorb(200, 0);
    hold.unpin(true);
    EXPECT_EQ(pointer.position, (Point{2719, 400}));
    EXPECT_TRUE(pointer.associated);
    EXPECT_FALSE(hold.isPinned());
}

TEST_F(CursorHoldTest, MovementThatStaysOnAScreenIsAppliedUnchanged) {
    CursorHold hold(pointer);
    hold.pin({100, 100});
    hold.absorb(-40, 25.5);
    hold.unpin(true);
    EXPECT_EQ(pointer.position, (Point{60, 125.5}));
}

TEST_F(CursorHoldTest, EndedSlideReturnsToTheAnchor) {
    CursorHold hold(pointer);
    hold.pin({700, 450});
    hold.absorb(500, -300);
    hold.unpin(false);
    EXPECT_EQ(pointer.position, (Point{700, 450}));
}

TEST_F(CursorHoldTest, PinWhilePinnedKeepsTheFirstAnchorAndMovement) {
    CursorHold hold(pointer);
    hold.pin({10, 10});
    hold.absorb(5, 5);
    hold.pin({300, 300});
    EXPECT_EQ(hold.anchor(), (Point{10, 10}));
    EXPECT_EQ(hold.absorbed(), (Point{5, 5}));
}

TEST_F(CursorHoldTest, HideOnlyWhilePinnedAndShowOnce) {
    CursorHold hold(pointer);
    hold.hideCursor();
    EXPECT_EQ(pointer.hideCalls, 0);
    EXPECT_TRUE(pointer.warps.empty());

    hold.pin({50, 60});
    hold.hideCursor();
    hold.hideCursor();
    EXPECT_EQ(pointer.hideCalls, 1);
    EXPECT_EQ(pointer.warps.front(), (Point{50, 60}));
    EXPECT_TRUE(hold.isHidden());

    hold.unpin(false);
    hold.unpin(false);
    EXPECT_EQ(pointer.showCalls, 1);
    EXPECT_FALSE(pointer.hidden);
}

TEST_F(CursorHoldTest, PointerStaysVisibleWhenItCannotBeHidden) {
    pointer.allowHideInBackground = false;
    CursorHold hold(pointer);
    hold.pin({1, 1});
    hold.hideCursor();
    hold.unpin(false);
    hold.pin({1, 1});
    hold.hideCursor();
    EXPECT_EQ(pointer.canHideQueries, 1);
    EXPECT_EQ(pointer.hideCalls, 0);
    EXPECT_FALSE(hold.isHidden());

    SimPointer failing;
    failing.failHide = true;
    CursorHold other(failing);
    other.pin({1, 1});
    other.hideCursor();
    EXPECT_FALSE(other.isHidden());
    other.unpin(false);
    EXPECT_EQ(failing.showCalls, 0);
}

} // namespace
} // namespace ferlune
