#include "Platform/Lights/Sim/SimDisplayBrightness.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

TEST(DisplayBrightnessTest, StepIsAFractionOfTheRangeButAtLeastOneLevelAndNeverDark) {
    struct Case {
        int current;
        int max;
        bool up;
        bool fine;
        int expected;
    };
    const Case cases[] = {
        {50, 100, true, false, 56},         // 50 + 6.25, rounded
        {50, 100, false, false, 44},        //
        {50, 100, true, true, 52},          // 50 + 1.5625, rounded
        {3, 7, true, true, 4},              // a sixty-fourth of 7 levels rounds to nothing: one level
        {3, 7, false, false, 2},            //
        {6, 100, false, false, 1},          // would reach 0: the lowest lit level
        {1, 100, false, false, 1},          //
        {0, 100, false, false, 0},          // already dark (set elsewhere): a step down leaves it
        {0, 100, true, true, 2},            //
        {98, 100, true, false, 100},        //
        {100, 100, true, true, 100},        //
        {96000, 96000, false, true, 94500}, // a fine step on a fine-grained panel
        {1, 1, false, false, 1},            //
        {0, 1, true, true, 1},              //
        {150, 100, false, false, 94},       // a reading above the range counts as the top
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayBrightness::steppedLevel(c.current, c.max, c.up, c.fine), c.expected)
            << c.current << "/" << c.max << (c.up ? " up" : " down") << (c.fine ? " fine" : "");
    }
}

TEST(DisplayBrightnessTest, StepWritesAndReportsTheNewFraction) {
    SimDisplayBrightness backlight;
    backlight.current = {8, 16};
    EXPECT_EQ(backlight.step(true, false), 9.0 / 16);
    EXPECT_EQ(backlight.written, std::vector<int>{9});
}

TEST(DisplayBrightnessTest, NothingToChangeWritesNothing) {
    SimDisplayBrightness backlight;
    backlight.current = {16, 16};
    backlight.failWrite = true;
    EXPECT_EQ(backlight.step(true, false), 1.0);
    EXPECT_TRUE(backlight.written.empty());
}

TEST(DisplayBrightnessTest, FailuresReportNothing) {
    SimDisplayBrightness backlight;
    backlight.available = false;
    EXPECT_EQ(backlight.step(true, false), std::nullopt);

    backlight.available = true;
    backlight.failWrite = true;
    EXPECT_EQ(backlight.step(true, false), std::nullopt);

    backlight.failWrite = false;
    backlight.current = {0, 0}; // a backlight without levels
    EXPECT_EQ(backlight.step(true, false), std::nullopt);
}

} // namespace
} // namespace ferlune
