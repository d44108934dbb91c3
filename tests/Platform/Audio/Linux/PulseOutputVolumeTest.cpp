#include "Platform/Audio/Linux/PulseOutputVolume.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Platform/Pulse/PulseWatch.h"
#include "Support/Pactl.h"
#include "Support/Processes.h"
#include "Support/RequireService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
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

bool sinkMuted(const std::string& name) {
    return pactl::run("get-sink-mute " + name).value_or("").find("yes") != std::string::npos;
}

// What the server holds for `name`, as the output reports it.
OutputVolume::State serverState(const std::string& name) {
    const std::vector<long> volumes = pactl::channelVolumes(name);
    const long sum = std::accumulate(volumes.begin(), volumes.end(), 0L);
    const long mean = volumes.empty() ? 0 : sum / static_cast<long>(volumes.size());
    return {static_cast<double>(mean) / PulseConnection::fullVolume, sinkMuted(name)};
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
        ASSERT_TRUE(pactl::makeDefaultSink(sinkName));
        ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 50%"));
        ASSERT_TRUE(pactl::run(std::string("set-sink-mute ") + sinkName + " 0"));
        ASSERT_TRUE(eventually([&] { return pulse.watch().listening(); }));
        settle();
    }
    // The output learns of changes made elsewhere from the server's events, a moment after they were made: wait
    // until it reports what the server holds for `sink`.
    // Until the output holds the level the server holds, as the server reported it: answered without asking. A
    // server may report the default output late (WirePlumber picks it after PipeWire made the sink).
    void settle(const std::string& sink = sinkName) {
        ASSERT_TRUE(eventually([&] {
            if (output.state() != serverState(sink)) {
                return false;
            }
            const std::uint64_t before = pulse.exchanges();
            return output.state() == serverState(sink) && pulse.exchanges() == before;
        })) << "as the server holds it, from its reports; the server's default: "
            << pactl::run("get-default-sink").value_or("none");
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
    settle();
    EXPECT_EQ(output.state(), (OutputVolume::State{0.5, false}));
    EXPECT_EQ(output.step(true, false), (OutputVolume::State{0.5625, false}));
    EXPECT_EQ(channelVolumes(), (std::vector<long>{18432, 55296})) << "both scaled by 1.125";
    EXPECT_EQ(output.step(false, false), (OutputVolume::State{0.5, false}));
    EXPECT_EQ(channelVolumes(), (std::vector<long>{16384, 49152}));

    // The louder channel stops at 100 %; the balance still stays.
    ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 21845 65535"));
    settle();
    output.step(true, false);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{21845, 65536}));
}

TEST_F(PulseOutputVolumeTest, StaysWithinTheRange) {
    ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 98%"));
    settle();
    EXPECT_EQ(output.step(true, false)->level, 1.0);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{65536, 65536}));
    // Boosted above 100 % elsewhere: a step is still kept at 100 %.
    ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 150%"));
    settle();
    EXPECT_EQ(output.step(true, true)->level, 1.0);
    ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 3%"));
    settle();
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
    ASSERT_TRUE(pactl::makeDefaultSink("ferlune_media_other"));
    settle("ferlune_media_other");
    EXPECT_EQ(output.step(true, false)->level, 0.3125);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{32768, 32768})) << "the former default is left alone";
    pactl::run("unload-module " + std::to_string(std::stoi(*other)));
}

TEST_F(PulseOutputVolumeTest, AStepIsOneRequestFromTheStateTheServerReported) {
    // Changed elsewhere: the next step starts from that level without reading it.
    ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 25%"));
    settle();
    std::uint64_t before = pulse.exchanges();
    EXPECT_EQ(output.step(true, false), (OutputVolume::State{0.3125, false}));
    EXPECT_EQ(pulse.exchanges() - before, 1u);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{20480, 20480}));

    // A burst of presses: one request with their sum; a step up out of a mute unmutes in the same request.
    ASSERT_TRUE(pactl::run(std::string("set-sink-mute ") + sinkName + " 1"));
    settle();
    const std::vector<OutputVolume::Step> burst{{true, false}, {true, false}, {true, true}};
    before = pulse.exchanges();
    EXPECT_EQ(output.steps(burst), (OutputVolume::State{0.453125, false}));
    EXPECT_EQ(pulse.exchanges() - before, 1u);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{29696, 29696}));
    EXPECT_FALSE(sinkMuted());

    // Steps in a row build on what was just written, while the server's reports of them come in.
    before = pulse.exchanges();
    for (int i = 0; i < 4; ++i) {
        output.step(false, false);
    }
    EXPECT_EQ(pulse.exchanges() - before, 4u);
    EXPECT_EQ(channelVolumes(), (std::vector<long>{13312, 13312}));
    settle();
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
