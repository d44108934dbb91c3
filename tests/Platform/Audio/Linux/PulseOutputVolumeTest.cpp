#include "Platform/Audio/Linux/PulseOutputVolume.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Platform/Pulse/PulseWatch.h"
#include "Support/Pactl.h"
#include "Support/Processes.h"
#include "Support/RequireService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <numeric>
#include <optional>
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

// Holds the server's reports of one sink on the watch's thread, so that a test decides when the handlers added
// after it hear of a change. Open, it lets every report through.
class ReportGate {
public:
    ReportGate(PulseWatch& watch, std::uint32_t sink) : watch_(watch), sink_(sink) {
        key_ = watch_.add([this](const PulseWatch::Event& event) { onReport(event); },
                          PulseWatch::facility(PulseWatch::Facility::sink));
    }
    ~ReportGate() {
        open();
        watch_.remove(key_);
    }
    ReportGate(const ReportGate&) = delete;
    ReportGate& operator=(const ReportGate&) = delete;

    // From now on each report waits here until it is let through.
    void close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    void open() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = false;
        }
        changed_.notify_all();
    }
    // The volume of the report waiting now, waiting up to five seconds for one.
    std::optional<std::vector<std::uint32_t>> held() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [this] { return held_.has_value(); });
        return held_;
    }
    // Lets the report waiting now through, and returns once the watch's thread took it on.
    void letOneThrough() {
        std::unique_lock lock(mutex_);
        const std::uint64_t passed = passed_;
        ++permits_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return passed_ > passed || !closed_; });
    }

private:
    void onReport(const PulseWatch::Event& event) {
        if (event.index != sink_ || !event.sink) {
            return;
        }
        std::unique_lock lock(mutex_);
        if (!closed_) {
            return;
        }
        held_ = event.sink->volume;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !closed_ || permits_ > 0; });
        if (permits_ > 0) {
            --permits_;
        }
        held_.reset();
        ++passed_;
        changed_.notify_all();
    }

    PulseWatch& watch_;
    std::uint32_t sink_;
    int key_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    int permits_ = 0;
    std::uint64_t passed_ = 0;
    std::optional<std::vector<std::uint32_t>> held_;
};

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

TEST_F(PulseOutputVolumeTest, StepsTrustTheirOwnWritesWhileTheServersReportsOfThemComeLate) {
    // Counts the reports of the sink once the output below has heard them (its handler is added after the
    // output's); it outlives the connection whose watch calls it.
    std::atomic<int> heard = 0;
    // An output of its own, whose reports of the sink a gate holds back: the server reports the first of three
    // quick steps only after the third was written.
    PulseConnection lagging;
    const auto sink = lagging.sink(sinkName);
    ASSERT_TRUE(sink.has_value());
    ReportGate gate(lagging.watch(), sink->index);
    PulseOutputVolume stepping{lagging};
    lagging.watch().add(
        [&heard, index = sink->index](const PulseWatch::Event& event) {
            if (event.index == index && event.sink) {
                ++heard;
            }
        },
        PulseWatch::facility(PulseWatch::Facility::sink));
    // The watch's thread must not be held when the output goes.
    const struct Reopen {
        ReportGate& gate;
        ~Reopen() { gate.open(); }
    } reopen{gate};
    ASSERT_TRUE(eventually([&] { return lagging.watch().listening(); }));
    ASSERT_TRUE(eventually([&] {
        const std::uint64_t before = lagging.exchanges();
        return stepping.state() == serverState(sinkName) && lagging.exchanges() == before;
    }));
    // Holds the sink's reports from now on; lets through those that do not show `volume`, and returns whether
    // one that does waits.
    const auto holdUntilReported = [&](const std::vector<std::uint32_t>& volume) {
        std::optional<std::vector<std::uint32_t>> held;
        for (held = gate.held(); held && *held != volume; held = gate.held()) {
            gate.letOneThrough();
        }
        return held.has_value();
    };

    gate.close();
    EXPECT_EQ(stepping.step(false, false), (OutputVolume::State{0.4375, false}));
    ASSERT_TRUE(holdUntilReported({28672, 28672}));
    const std::uint64_t before = lagging.exchanges();
    EXPECT_EQ(stepping.step(false, false), (OutputVolume::State{0.375, false}));
    EXPECT_EQ(stepping.step(false, false), (OutputVolume::State{0.3125, false}));
    const int heardBefore = heard;
    gate.letOneThrough();
    ASSERT_TRUE(eventually([&] { return heard > heardBefore; }));

    // The late report is our own first write: the two after it still hold, and the next step is one request
    // from the last of them, with no read.
    EXPECT_EQ(stepping.step(false, false), (OutputVolume::State{0.25, false}));
    EXPECT_EQ(lagging.exchanges() - before, 3u);
    gate.open();
    EXPECT_EQ(channelVolumes(), (std::vector<long>{16384, 16384}));
    EXPECT_TRUE(eventually([&] {
        return stepping.keptState() == (OutputVolume::State{0.25, false});
    })) << "trusted once the last write was reported";

    // A report that matches no unreported write of ours is someone else's change: the next step reads first.
    gate.close();
    ASSERT_TRUE(pactl::run(std::string("set-sink-volume ") + sinkName + " 75%"));
    ASSERT_TRUE(holdUntilReported({49152, 49152}));
    EXPECT_EQ(stepping.step(true, false), (OutputVolume::State{0.3125, false})) << "the change is not heard yet";
    const int heardMid = heard;
    gate.letOneThrough();
    ASSERT_TRUE(eventually([&] { return heard > heardMid; }));
    EXPECT_EQ(stepping.keptState(), std::nullopt);
    const std::uint64_t beforeRead = lagging.exchanges();
    EXPECT_EQ(stepping.step(true, false), (OutputVolume::State{0.375, false}));
    EXPECT_EQ(lagging.exchanges() - beforeRead, 2u) << "the sink read, then written";
    gate.open();
    EXPECT_EQ(channelVolumes(), (std::vector<long>{24576, 24576}));
}

TEST_F(PulseOutputVolumeTest, AStepSentAtOnceReachesTheServerBeforeItsAnswerIsAwaited) {
    ASSERT_TRUE(pactl::run(std::string("set-sink-mute ") + sinkName + " 1"));
    settle();
    const std::uint64_t before = pulse.exchanges();
    const std::vector<OutputVolume::Step> up{{true, false}};
    auto sent = output.sendSteps(up);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->target, (OutputVolume::State{0.5625, false}));
    EXPECT_EQ(pulse.exchanges() - before, 1u) << "one exchange, from the state the server reported";
    // Nobody drives the connection now: what the server shows was written by the sending alone.
    EXPECT_TRUE(eventually([] { return channelVolumes() == std::vector<long>{36864, 36864} && !sinkMuted(); }));
    EXPECT_FALSE(output.sendSteps(up).has_value()) << "not while an answer is still to be awaited";
    EXPECT_EQ(sent->answer(), (OutputVolume::State{0.5625, false}));
    ASSERT_TRUE(eventually([&] { return output.keptState() == (OutputVolume::State{0.5625, false}); }));
    EXPECT_EQ(output.step(false, false), (OutputVolume::State{0.5, false})) << "builds on what was sent";
    EXPECT_EQ(pulse.exchanges() - before, 2u);

    // Nothing is sent without a state it can trust: an output that has kept nothing yet leaves the step to
    // steps() on the queue.
    PulseConnection fresh;
    PulseOutputVolume cold{fresh};
    EXPECT_FALSE(cold.sendSteps(up).has_value());
    EXPECT_EQ(fresh.exchanges(), 0u);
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
