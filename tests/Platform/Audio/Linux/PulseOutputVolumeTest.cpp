#include "Platform/Audio/Linux/PulseOutputVolume.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Support/Pactl.h"
#include "Support/RequireService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ferlune {
namespace {

const char* const sinkName = "ferlune_media_test";

// The raw volumes (65536 = 100 %) of every channel of the test sink.
std::vector<long> channelVolumes() {
    return pactl::channelVolumes(sinkName);
}

bool sinkMuted() {
    return pactl::run(std::string("get-sink-mute ") + sinkName).value_or("").find("yes") != std::string::npos;
}

// A null sink of our own as the default output; a null sink starts at 100 %.
class PulseOutputVolumeTest : public testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "PulseAudio (PULSE_SERVER)");
        const auto index = pactl::run(std::string("load-module module-null-sink sink_name=") + sinkName +
                                      " channels=2 channel_map=front-left,front-right");
        ASSERT_TRUE(index.has_value());
        module_ = std::stoi(*index);
        ASSERT_TRUE(pactl::run(std::string("set-default-sink ") + sinkName));
        ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 50%"));
        ASSERT_TRUE(pactl::run(std::string("set-sink-mute ") + sinkName + " 0"));
    }
    void TearDown() override {
        if (module_ >= 0) {
            pactl::run("unload-module " + std::to_string(module_));
        }
    }

    int module_ = -1;
    PulseConnection pulse;
    PulseOutputVolume output{pulse};
};

TEST_F(PulseOutputVolumeTest, StepsMoveEveryChannelBySixteenthsAndSixtyFourths) {
    EXPECT_EQ(output.state(), (OutputVolume::State{0.5, false}));
    EXPECT_EQ(output.step(true, false), (OutputVolume::State{0.5625, false}));
    EXPECT_EQ(channelVolumes(), (std::vector<long>{36864, 36864}));
    EXPECT_EQ(output.step(true, true), (OutputVolume::State{0.578125, false}));
    EXPECT_EQ(channelVolumes(), (std::vector<long>{37888, 37888}));
    EXPECT_EQ(output.step(false, false), (OutputVolume::State{0.515625, false}));
    EXPECT_EQ(channelVolumes(), (std::vector<long>{33792, 33792}));
}

TEST_F(PulseOutputVolumeTest, UnevenChannelsKeepTheirBalanceAsTheMeanSteps) {
    ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 16384 49152")); // 25 % and 75 %
    EXPECT_EQ(output.state(), (OutputVolume::State{0.5, false}));
    EXPECT_EQ(output.step(true, false), (OutputVolume::State{0.5625, false}));
    EXPECT_EQ(channelVolumes(), (std::vector<long>{18432, 55296})) << "both scaled by 1.125";
    EXPECT_EQ(output.step(false, false), (OutputVolume::State{0.5, false}));
    EXPECT_EQ(channelVolumes(), (std::vector<long>{16384, 49152}));

    // The louder channel stops at 100 %; the balance still stays.
    ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 21845 65535"));
    output.step(true, false);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{21845, 65536}));
}

TEST_F(PulseOutputVolumeTest, StaysWithinTheRange) {
    ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 98%"));
    EXPECT_EQ(output.step(true, false)->level, 1.0);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{65536, 65536}));
    // Boosted above 100 % elsewhere: a step is still kept at 100 %.
    ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 150%"));
    EXPECT_EQ(output.step(true, true)->level, 1.0);
    ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 3%"));
    EXPECT_EQ(output.step(false, false)->level, 0.0);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{0, 0}));
}

TEST_F(PulseOutputVolumeTest, MuteTogglesAndAStepUpUnmutes) {
    EXPECT_EQ(output.toggleMute(), (OutputVolume::State{0.5, true}));
    EXPECT_TRUE(sinkMuted());
    EXPECT_EQ(output.step(false, false), (OutputVolume::State{0.4375, true}));
    EXPECT_TRUE(sinkMuted()) << "a step down keeps the mute";
    EXPECT_EQ(output.step(true, false), (OutputVolume::State{0.5, false}));
    EXPECT_FALSE(sinkMuted());
    output.toggleMute();
    EXPECT_EQ(output.toggleMute(), (OutputVolume::State{0.5, false}));
    EXPECT_FALSE(sinkMuted());
}

TEST_F(PulseOutputVolumeTest, FollowsTheDefaultOutputWhenItChanges) {
    const auto other = pactl::run("load-module module-null-sink sink_name=ferlune_media_other");
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE(pactl::run("set-sink-volume ferlune_media_other 25%"));
    ASSERT_TRUE(pactl::run("set-default-sink ferlune_media_other"));
    EXPECT_EQ(output.step(true, false)->level, 0.3125);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{32768, 32768})) << "the former default is left alone";
    pactl::run("unload-module " + std::to_string(std::stoi(*other)));
}

TEST(PulseOutputVolumeWithoutServerTest, ReportsNothingWhenTheServerIsUnreachable) {
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/ferlune-no-server", 1);
    {
        PulseConnection pulse;
        PulseOutputVolume output{pulse};
        EXPECT_EQ(output.state(), std::nullopt);
        EXPECT_EQ(output.step(true, false), std::nullopt);
        EXPECT_EQ(output.toggleMute(), std::nullopt);
    }
    if (saved != nullptr) {
        ::setenv("PULSE_SERVER", previous.c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
}

} // namespace
} // namespace ferlune
