#include "GestureCore/AppSwitcherCursor.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

TEST(AppSwitcherCursorTest, StartIsKeptOnlyWithinTheList) {
    EXPECT_EQ(AppSwitcherCursor(3, 1).index, 1);
    EXPECT_EQ(AppSwitcherCursor(3, 0).index, 0);
    EXPECT_EQ(AppSwitcherCursor(3, 3).index, std::nullopt);
    EXPECT_EQ(AppSwitcherCursor(3, -1).index, std::nullopt);
    EXPECT_EQ(AppSwitcherCursor(3, std::nullopt).index, std::nullopt);
}

TEST(AppSwitcherCursorTest, StepsOnePlaceAndStopsAtBothEnds) {
    struct Case {
        int count;
        std::optional<int> start;
        int amount;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {4, std::nullopt, -1, 3},
        {4, std::nullopt, 1, 0},
        {4, std::nullopt, 0, 0},
        {3, 0, -1, 0},
        {3, 2, 1, 2},
        {5, 1, 5, 2},
        {5, 3, -7, 2},
        {0, std::nullopt, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        AppSwitcherCursor cursor(c.count, c.start);
        cursor.step(c.amount);
        EXPECT_EQ(cursor.index, c.expected) << c.count << " " << c.start.value_or(-9) << " " << c.amount;
        EXPECT_EQ(cursor.count, c.count);
    }
}

} // namespace
} // namespace ferlune
