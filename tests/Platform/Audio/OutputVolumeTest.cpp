#include "Platform/Audio/Sim/SimOutputVolume.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

TEST(OutputVolumeTest, StepMovesBySixteenthsOrSixtyFourthsWithinTheRange) {
    struct Case {
        double current;
        bool up;
        bool fine;
        double expected;
    };
    const Case cases[] = {
        {0.5, true, false, 0.5625},   {0.5, false, false, 0.4375}, {0.5, true, true, 0.515625},
        {0.5, false, true, 0.484375}, {0.97, true, false, 1.0},    {0.03, false, false, 0.0},
        {1.0, true, true, 1.0},       {0.0, false, true, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(OutputVolume::steppedLevel(c.current, c.up, c.fine), c.expected)
            << c.current << (c.up ? " up" : " down") << (c.fine ? " fine" : "");
    }
}

TEST(OutputVolumeTest, StepUpUnmutesButStepDownKeepsTheMute) {
    SimOutputVolume output;
    output.current = {0.25, true};
    EXPECT_EQ(output.step(false, false), (OutputVolume::State{0.1875, true}));
    EXPECT_TRUE(output.current.muted);
    EXPECT_EQ(output.step(true, true), (OutputVolume::State{0.203125, false}));
    EXPECT_EQ(output.current, (OutputVolume::State{0.203125, false}));
}

TEST(OutputVolumeTest, StepUpAtFullVolumeStillUnmutesWithoutTouchingTheLevel) {
    SimOutputVolume output;
    output.current = {1.0, true};
    output.failSetLevel = true; // the level is not written at all
    EXPECT_EQ(output.step(true, false), (OutputVolume::State{1.0, false}));
}

TEST(OutputVolumeTest, MuteToggles) {
    SimOutputVolume output;
    output.current = {0.4, false};
    EXPECT_EQ(output.toggleMute(), (OutputVolume::State{0.4, true}));
    EXPECT_EQ(output.toggleMute(), (OutputVolume::State{0.4, false}));
}

TEST(OutputVolumeTest, FailuresReportNoStateAndChangeNothing) {
    SimOutputVolume output;
    output.current = {0.5, true};
    output.available = false;
    EXPECT_EQ(output.step(true, false), std::nullopt);
    EXPECT_EQ(output.toggleMute(), std::nullopt);

    output.available = true;
    output.failSetLevel = true;
    EXPECT_EQ(output.step(true, false), std::nullopt);
    EXPECT_EQ(output.current, (OutputVolume::State{0.5, true}));

    output.failSetLevel = false;
    output.failSetMuted = true;
    EXPECT_EQ(output.toggleMute(), std::nullopt);
    // The level went up but the mute stuck: the result says what the output holds, still muted.
    EXPECT_EQ(output.step(true, false), (OutputVolume::State{0.5625, true}));
}

} // namespace
} // namespace ferlune
