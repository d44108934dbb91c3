/*
 * Checks the WindowLayout geometry functions. target fits a placement into the visible screen
 * rectangle. axRect flips rectangles between the two vertical axes. roughlyEqual compares frames
 * within a tolerance. decide takes the current frame, any saved frame and any record of the last
 * placement, and chooses to move the window, restore it, or leave it alone.
 */
#include "GestureCore/WindowLayout.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using namespace WindowLayout;

TEST(WindowLayoutTest, RightHalfTakesTheOddPoint) {
    // An odd width of 1441 gives the left half 720 points and the right half the remaining 721,
    // starting at x 720.
    Rect visible{0, 25, 1441, 875};
    EXPECT_EQ(target(Placement::leftHalf, visible), (Rect{0, 25, 720, 875}));
    EXPECT_EQ(target(Placement::rightHalf, visible), (Rect{720, 25, 721, 875}));
    EXPECT_EQ(target(Placement::fill, visible), visible);
}

TEST(WindowLayoutTest, VisibleAreaIsMadeIntegralFirst) {
    // The origin is floored (0.5 to 0, 24.6 to 24) and the far edges are ceiled (1440.5 to 1441,
    // 899.8 to 900), so the height becomes 900 - 24 = 876.
    EXPECT_EQ(target(Placement::fill, Rect{0.5, 24.6, 1440, 875.2}), (Rect{0, 24, 1441, 876}));
}

TEST(WindowLayoutTest, AxRectFlipsTheVerticalAxis) {
    // With a screen height of 1000, y becomes 1000 - (100 + 300) = 600.
    EXPECT_EQ(axRect(Rect{100, 100, 400, 300}, 1000), (Rect{100, 600, 400, 300}));
}

TEST(WindowLayoutTest, RoughlyEqualIncludesTheTolerance) {
    // The tolerance is inclusive: a difference of 4 matches, while 4.5 in width or 5 in y does
    // not.
    EXPECT_TRUE(roughlyEqual(Rect{0, 0, 100, 100}, Rect{0, 0, 104, 100}, 4));
    EXPECT_FALSE(roughlyEqual(Rect{0, 0, 100, 100}, Rect{0, 0, 104.5, 100}, 4));
    EXPECT_FALSE(roughlyEqual(Rect{0, 0, 100, 100}, Rect{0, -5, 100, 100}, 4));
}

TEST(WindowLayoutTest, DecideMovesRestoresOrLeavesAlone) {
    const Rect visible{0, 25, 1441, 875};
    const Rect left{0, 25, 720, 875};
    const Rect saved{200, 200, 500, 400};
    const Rect nearLeft{3, 25, 720, 875};
    const Rect nearFill{0, 28, 1441, 875};
    // A frame far from the target is moved. One within 3 points of it is left alone, even with a
    // saved frame. A frame already near fill is restored to the saved frame, or left alone if none
    // was saved.
    EXPECT_EQ(decide(Placement::leftHalf, saved, visible, std::nullopt, std::nullopt), Decision::move(left));
    EXPECT_EQ(decide(Placement::leftHalf, nearLeft, visible, saved, std::nullopt), Decision::nothing());
    EXPECT_EQ(decide(Placement::fill, nearFill, visible, saved, std::nullopt), Decision::restore(saved));
    EXPECT_EQ(decide(Placement::fill, nearFill, visible, std::nullopt, std::nullopt), Decision::nothing());
}

TEST(WindowLayoutTest, WindowThatRefusedTheExactSizeIsNotMovedAgainUntilItMoves) {
    const Rect visible{0, 25, 1441, 875};
    const Rect goal = target(Placement::leftHalf, visible);
    const Rect took{0, 25, 800, 875}; // a minimum width larger than half the screen
    // Records the frame asked for (goal) and the frame the window actually took.
    LastPlacement last{goal, took};
    EXPECT_EQ(decide(Placement::leftHalf, took, visible, std::nullopt, last), Decision::nothing());
    // A frame within tolerance of the one the window took still counts as refused, so it is not
    // moved; 10 points off counts as a new position and is moved again.
    EXPECT_EQ(decide(Placement::leftHalf, Rect{3, 27, 800, 875}, visible, std::nullopt, last), Decision::nothing());
    EXPECT_EQ(decide(Placement::leftHalf, Rect{10, 25, 800, 875}, visible, std::nullopt, last), Decision::move(goal));
}

TEST(WindowLayoutTest, RecordOfAPlacementOnAnotherScreenAreaNoLongerCounts) {
    const Rect oldVisible{0, 25, 1441, 875};
    const Rect took{0, 25, 800, 875};
    // The record's goal was computed for the old visible area. On the new area the target is 960
    // wide (1920 / 2), so the record no longer matches and the window is moved, even though its
    // frame equals the one it took.
    LastPlacement last{target(Placement::leftHalf, oldVisible), took};
    const Rect newVisible{0, 25, 1920, 1055};
    EXPECT_EQ(decide(Placement::leftHalf, took, newVisible, std::nullopt, last),
              Decision::move(Rect{0, 25, 960, 1055}));
}

} // namespace
} // namespace ferlune
