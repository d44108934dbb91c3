#include "Platform/Linux/PulseOutputVolume.h"
#include "Support/RequireService.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

namespace ferlune {
namespace {

const char* const sinkName = "ferlune_media_test";

// Runs a pactl command line and returns its output; none when it fails.
std::optional<std::string> pactl(const std::string& arguments) {
    const std::string command = "pactl " + arguments + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        output += buffer;
    }
    if (::pclose(pipe.release()) != 0) {
        return std::nullopt;
    }
    return output;
}

bool soundServerRunning() {
    return std::getenv("PULSE_SERVER") != nullptr && pactl("info").has_value();
}

// The raw volumes (65536 = 100 %) of every channel of the test sink, as pactl reports them.
std::vector<long> channelVolumes() {
    std::vector<long> volumes;
    const auto text = pactl(std::string("get-sink-volume ") + sinkName).value_or("");
    const std::string firstLine = text.substr(0, text.find('\n'));
    static const std::regex channel(R"(: (\d+) /)");
    for (std::sregex_iterator it(firstLine.begin(), firstLine.end(), channel), end; it != end; ++it) {
        volumes.push_back(std::stol((*it)[1]));
    }
    return volumes;
}

bool sinkMuted() {
    return pactl(std::string("get-sink-mute ") + sinkName).value_or("").find("yes") != std::string::npos;
}

// A null sink of our own as the default output; a null sink starts at 100 %.
class PulseOutputVolumeTest : public testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(soundServerRunning(), "PulseAudio (PULSE_SERVER)");
        const auto index = pactl(std::string("load-module module-null-sink sink_name=") + sinkName +
                                 " channels=2 channel_map=front-left,front-right");
        ASSERT_TRUE(index.has_value());
        module_ = std::stoi(*index);
        ASSERT_TRUE(pactl(std::string("set-default-sink ") + sinkName));
        ASSERT_TRUE(pactl(std::string("set-sink-volume ") + sinkName + " 50%"));
        ASSERT_TRUE(pactl(std::string("set-sink-mute ") + sinkName + " 0"));
    }
    void TearDown() override {
        if (module_ >= 0) {
            pactl("unload-module " + std::to_string(module_));
        }
    }

    int module_ = -1;
    PulseOutputVolume output;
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

TEST_F(PulseOutputVolumeTest, UnevenChannelsStepFromTheirMean) {
    ASSERT_TRUE(pactl(std::string("set-sink-volume ") + sinkName + " 16384 49152")); // 25 % and 75 %
    EXPECT_EQ(output.state(), (OutputVolume::State{0.5, false}));
    output.step(true, false);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{36864, 36864}));
}

TEST_F(PulseOutputVolumeTest, StaysWithinTheRange) {
    ASSERT_TRUE(pactl(std::string("set-sink-volume ") + sinkName + " 98%"));
    EXPECT_EQ(output.step(true, false)->level, 1.0);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{65536, 65536}));
    // Boosted above 100 % elsewhere: a step is still kept at 100 %.
    ASSERT_TRUE(pactl(std::string("set-sink-volume ") + sinkName + " 150%"));
    EXPECT_EQ(output.step(true, true)->level, 1.0);
    ASSERT_TRUE(pactl(std::string("set-sink-volume ") + sinkName + " 3%"));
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
    const auto other = pactl("load-module module-null-sink sink_name=ferlune_media_other");
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE(pactl("set-sink-volume ferlune_media_other 25%"));
    ASSERT_TRUE(pactl("set-default-sink ferlune_media_other"));
    EXPECT_EQ(output.step(true, false)->level, 0.3125);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{32768, 32768})) << "the former default is left alone";
    pactl("unload-module " + std::to_string(std::stoi(*other)));
}

TEST(PulseOutputVolumeWithoutServerTest, ReportsNothingWhenTheServerIsUnreachable) {
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/ferlune-no-server", 1);
    {
        PulseOutputVolume output;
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
