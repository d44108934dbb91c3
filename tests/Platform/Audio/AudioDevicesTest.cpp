#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Sim/SimSoundServer.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using Source = SoundServer::Source;
using Sink = SoundServer::Sink;

Source mic(std::uint32_t index, const std::string& name, bool muted = false, std::vector<double> volume = {1, 1}) {
    return {index, name, name + " description", {{"device.class", "sound"}}, false, muted, std::move(volume)};
}

class AudioDevicesTest : public testing::Test {
protected:
    AudioDevicesTest() {
        server.sourceList = {
            mic(1, "builtin"),
            mic(2, "usb"),
            {3, "speakers.monitor", "Monitor of Speakers", {{"device.class", "monitor"}}, true, false, {1, 1}},
            {4, "echo-cancel", "Echo cancelled", {{"device.class", "filter"}}, false, false, {1, 1}},
            {5, "pw-virtual", "Virtual mic", {{"media.class", "Audio/Source/Virtual"}}, false, false, {1, 1}},
        };
    }

    std::vector<MicChange> stored() const {
        const auto found = defaults.values.find(AudioDevices::transactionKey);
        if (found == defaults.values.end()) {
            return {};
        }
        return MicChange::decode(found->second).value_or(std::vector<MicChange>{{"unreadable", 0, true, 0, {}}});
    }

    SimSoundServer server;
    SimRecordStore defaults;
    AudioDevices devices{server, defaults, nullptr, 4242};
};

TEST_F(AudioDevicesTest, MuteSilencesEveryMicrophoneAndRestoreUndoesExactlyThat) {
    EXPECT_EQ(devices.toggleMic(), true);
    EXPECT_TRUE(server.source("builtin")->muted);
    EXPECT_TRUE(server.source("usb")->muted);
    EXPECT_FALSE(server.source("speakers.monitor")->muted) << "monitors are no microphones";
    EXPECT_FALSE(server.source("echo-cancel")->muted) << "filters are virtual";
    EXPECT_FALSE(server.source("pw-virtual")->muted);
    const std::vector<MicChange> expected{{"builtin", 0, true, 0, {}}, {"usb", 0, true, 0, {}}};
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(devices.isMicMuted());

    EXPECT_EQ(devices.toggleMic(), false);
    EXPECT_FALSE(server.source("builtin")->muted);
    EXPECT_FALSE(server.source("usb")->muted);
    EXPECT_FALSE(defaults.values.contains(AudioDevices::transactionKey));
}

TEST_F(AudioDevicesTest, AMicrophoneMutedElsewhereIsSilencedThroughItsVolumeAndGetsItBack) {
    server.source("usb")->muted = true;
    server.source("usb")->volume = {0.8, 0.6};
    EXPECT_EQ(devices.toggleMic(), true);
    EXPECT_EQ(server.source("usb")->volume, (std::vector<double>{0, 0}));
    ASSERT_EQ(stored().size(), 2U);
    EXPECT_EQ(stored()[1], (MicChange{"usb", 0, false, 0.7F, {0.8F, 0.6F}})) << "the mean, and each channel beside it";

    EXPECT_EQ(devices.toggleMic(), false);
    EXPECT_EQ(server.source("usb")->volume, (std::vector<double>{0.8F, 0.6F})) << "the balance is kept";
    EXPECT_TRUE(server.source("usb")->muted) << "its own mute was never ours";
}

TEST_F(AudioDevicesTest, TheUserUnmutingClearsTheRecordAndTheNextToggleMutesAgain) {
    devices.toggleMic();
    server.source("builtin")->muted = false;
    server.source("usb")->muted = false;
    EXPECT_FALSE(devices.isMicMuted());
    EXPECT_FALSE(defaults.values.contains(AudioDevices::transactionKey));
    EXPECT_EQ(devices.toggleMic(), true);
    EXPECT_TRUE(server.source("builtin")->muted);
}

TEST_F(AudioDevicesTest, AMicrophoneUnpluggedWhileMutedIsOpenedWhenItReturns) {
    server.sourceList = {mic(1, "builtin"), mic(2, "usb")};
    devices.toggleMic();
    const Source usb = *server.source("usb");
    server.sourceList.pop_back(); // unplugged, still muted on its own hardware
    server.source("builtin")->muted = false;
    EXPECT_FALSE(devices.isMicMuted()) << "nothing present is muted";
    EXPECT_EQ(stored(), (std::vector<MicChange>{{"usb", 0, true, 0, {}, true}})) << "the gone device's change is kept";

    // A new mute keeps the gone device's change beside its own.
    EXPECT_EQ(devices.toggleMic(), true);
    EXPECT_EQ(stored(), (std::vector<MicChange>{{"usb", 0, true, 0, {}}, {"builtin", 0, true, 0, {}}}));

    server.sourceList.push_back(usb);
    EXPECT_TRUE(devices.isMicMuted());
    EXPECT_EQ(devices.toggleMic(), false);
    EXPECT_FALSE(server.source("usb")->muted);
    EXPECT_FALSE(server.source("builtin")->muted);
    EXPECT_TRUE(stored().empty());
}

TEST_F(AudioDevicesTest, ARestoreThatFailsOnAPresentDeviceNeverAnswersOpen) {
    devices.toggleMic();
    server.refusedSources = {"usb"};
    EXPECT_EQ(devices.toggleMic(), true) << "the usb microphone is still muted";
    EXPECT_FALSE(server.source("builtin")->muted);
    EXPECT_EQ(stored(), (std::vector<MicChange>{{"usb", 0, true, 0, {}}}));
    EXPECT_TRUE(devices.isMicMuted());
    server.refusedSources.clear();
    EXPECT_EQ(devices.toggleMic(), false);
    EXPECT_FALSE(server.source("usb")->muted);
}

TEST_F(AudioDevicesTest, NothingToMuteAnswersNone) {
    server.refusedSources = {"builtin", "usb"};
    EXPECT_EQ(devices.toggleMic(), std::nullopt);
    server.refusedSources.clear();
    server.reachable = false;
    EXPECT_EQ(devices.toggleMic(), std::nullopt);
    EXPECT_EQ(defaults.writes, 0);
}

TEST_F(AudioDevicesTest, TheRecordIsSavedOnlyWhenItChanges) {
    devices.toggleMic();
    EXPECT_EQ(defaults.writes, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(devices.isMicMuted());
    }
    EXPECT_EQ(defaults.writes, 1);
}

TEST_F(AudioDevicesTest, TheRecordOfAnEarlierRunIsReadAndUnreadableOnesCountAsEmpty) {
    const struct {
        const char* stored;
        bool muted;
    } cases[] = {
        {R"([{"uid":"builtin","element":0,"usesMute":true,"previousVolume":0}])", true},
        {R"([{"uid":"builtin","element":0,"usesMute":true}])", false},
        {R"([{"uid":"builtin","element":"0","usesMute":true,"previousVolume":0}])", false},
        {R"({"uid":"builtin"})", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        SimRecordStore earlier;
        earlier.values[AudioDevices::transactionKey] = c.stored;
        server.source("builtin")->muted = true;
        AudioDevices later(server, earlier, nullptr, 4242);
        EXPECT_EQ(later.isMicMuted(), c.muted) << c.stored;
        if (c.muted) {
            EXPECT_EQ(later.toggleMic(), false);
            EXPECT_FALSE(server.source("builtin")->muted) << "a mute of an earlier run can be undone";
        }
    }
}

TEST_F(AudioDevicesTest, PushToTalkOpensOnlyAProgramMuteAndTakesOverAFailedReMute) {
    EXPECT_FALSE(devices.beginTalk()) << "the program did not mute the microphone";
    EXPECT_FALSE(devices.endTalk());

    devices.toggleMic();
    EXPECT_TRUE(devices.beginTalk());
    EXPECT_FALSE(server.source("builtin")->muted);
    EXPECT_FALSE(devices.beginTalk()) << "already held open";
    server.refusedSources = {"builtin", "usb"};
    EXPECT_FALSE(devices.endTalk());
    EXPECT_TRUE(devices.muteRetryPending);
    EXPECT_FALSE(devices.talkReopened);

    // The next hold owns the open microphone without touching any device.
    server.reachable = false;
    EXPECT_TRUE(devices.beginTalk());
    EXPECT_FALSE(devices.muteRetryPending);
    server.reachable = true;
    server.refusedSources.clear();
    EXPECT_TRUE(devices.endTalk());
    EXPECT_TRUE(server.source("builtin")->muted);
}

TEST_F(AudioDevicesTest, AMicrophoneThatReturnsAfterTheUserOpenedTheOthersComesBackOpen) {
    struct Case {
        const char* name;
        // How the usb microphone was silenced by the program.
        bool mutedElsewhereFirst;
        // How the user opens the microphone while it is unplugged.
        bool throughTheProgram;
    };
    const Case cases[] = {
        {"muted, opened outside the program", false, false},
        {"muted, opened by the toggle", false, true},
        {"silenced through its volume, opened outside", true, false},
        {"silenced through its volume, opened by the toggle", true, true},
    };
    for (const Case& c : cases) {
        SimSoundServer sim;
        SimRecordStore records;
        sim.sourceList = {mic(1, "builtin"), mic(2, "usb", c.mutedElsewhereFirst, {0.8, 0.8})};
        AudioDevices mics(sim, records, nullptr, 4242);
        ASSERT_EQ(mics.toggleMic(), true) << c.name;
        // Unplugged; the server gives it back as it was when it went (device-restore).
        const Source usb = *sim.source("usb");
        sim.sourceList.pop_back();
        if (c.throughTheProgram) {
            EXPECT_EQ(mics.toggleMic(), false) << c.name;
        } else {
            sim.source("builtin")->muted = false;
            EXPECT_FALSE(mics.isMicMuted()) << c.name;
        }
        sim.sourceList.push_back(usb);
        EXPECT_FALSE(mics.isMicMuted()) << c.name;
        EXPECT_NEAR(sim.source("usb")->volume.at(1), 0.8, 1e-6) << c.name;
        EXPECT_EQ(sim.source("usb")->muted, c.mutedElsewhereFirst) << c.name << ": only the program's change is undone";
        EXPECT_FALSE(records.values.contains(AudioDevices::transactionKey)) << c.name;
    }
}

TEST_F(AudioDevicesTest, AHoldTheProgramDidNotLiveToEndIsMutedAgainAtTheNextStart) {
    devices.toggleMic();
    ASSERT_TRUE(devices.beginTalk());
    EXPECT_TRUE(defaults.values.contains(AudioDevices::talkHoldKey));
    EXPECT_FALSE(server.source("builtin")->muted);
    // Killed here: no end of the hold, no quit.

    server.reachable = false;
    AudioDevices next(server, defaults, nullptr, 4242);
    EXPECT_FALSE(next.isMicMuted()) << "no server yet: nothing to mute";
    server.reachable = true;
    EXPECT_TRUE(next.isMicMuted());
    EXPECT_TRUE(server.source("builtin")->muted);
    EXPECT_TRUE(server.source("usb")->muted);
    EXPECT_FALSE(defaults.values.contains(AudioDevices::talkHoldKey));
    EXPECT_EQ(next.toggleMic(), false) << "the user can open it as any mute of the program";

    // A hold that ends as it should leaves nothing behind.
    next.toggleMic();
    ASSERT_TRUE(next.beginTalk());
    EXPECT_TRUE(next.endTalk());
    EXPECT_FALSE(defaults.values.contains(AudioDevices::talkHoldKey));
    // Nor does one that could not open anything.
    server.refusedSources = {"builtin", "usb"};
    EXPECT_FALSE(next.beginTalk());
    EXPECT_FALSE(defaults.values.contains(AudioDevices::talkHoldKey));
}

Sink output(std::uint32_t index, const std::string& name, const std::string& description,
            SoundServer::Properties properties = {{"device.class", "sound"}}) {
    return {index, name, description, std::move(properties), false, ""};
}

class AudioOutputsTest : public testing::Test {
protected:
    AudioOutputsTest() {
        server.sinkList = {output(1, "speakers", "Speakers"), output(2, "headphones", "Headphones"),
                           output(3, "display", "Display")};
    }
    SimSoundServer server;
    SimRecordStore defaults;
    AudioDevices devices{server, defaults, nullptr, 4242};
};

TEST_F(AudioOutputsTest, TheNextOutputFollowsTheCurrentOneCyclically) {
    const struct {
        std::string current;
        std::string next;
    } cases[] = {{"speakers", "headphones"},
                 {"headphones", "display"},
                 {"display", "speakers"},
                 {"", "speakers"},
                 {"gone", "speakers"}};
    for (const auto& c : cases) {
        server.defaultName = c.current;
        const auto result = devices.switchToNextOutput();
        EXPECT_EQ(result.outcome, AudioDevices::SwitchOutcome::switched) << c.current;
        EXPECT_EQ(result.device->id, c.next) << c.current;
        EXPECT_EQ(server.defaultName, c.next);
    }
}

TEST_F(AudioOutputsTest, RefusingOutputsArePassedOverAndAllRefusingFails) {
    server.defaultName = "speakers";
    server.refusedSinks = {"headphones"};
    EXPECT_EQ(devices.switchToNextOutput().device->id, "display");
    server.refusedSinks = {"speakers", "headphones", "display"};
    EXPECT_EQ(devices.switchToNextOutput(),
              (AudioDevices::SwitchResult{AudioDevices::SwitchOutcome::failed, std::nullopt}));
}

TEST_F(AudioOutputsTest, VirtualAndUnpluggedOutputsAreNeverChosen) {
    server.sinkList.push_back(output(4, "null", "Null Output", {{"device.class", "abstract"}}));
    server.sinkList.push_back(output(5, "pw-virtual", "Virtual", {{"media.class", "Audio/Sink/Virtual"}}));
    server.sinkList.push_back({6, "hdmi", "HDMI", {{"device.class", "sound"}}, true, "hdmi-output-0"});
    const auto listed = devices.outputDevices();
    ASSERT_EQ(listed.size(), 3U);
    EXPECT_EQ(listed.back().id, "display");

    server.sinkList = {output(1, "speakers", "Speakers"), output(4, "null", "Null", {{"device.class", "abstract"}})};
    server.defaultName = "speakers";
    EXPECT_EQ(devices.switchToNextOutput().outcome, AudioDevices::SwitchOutcome::onlyOne);
    server.sinkList.clear();
    EXPECT_EQ(devices.switchToNextOutput().outcome, AudioDevices::SwitchOutcome::noOutput);
    server.sinkList = {output(4, "null", "Null", {{"device.class", "abstract"}})};
    EXPECT_EQ(devices.switchToNextOutput().outcome, AudioDevices::SwitchOutcome::noOutput);
}

TEST(AudioDevicesSymbolTest, OutputsGetTheSymbolOfTheirKind) {
    const struct {
        Sink sink;
        const char* symbol;
    } cases[] = {
        {{1, "bluez_output.AA", "Ann's AirPods Pro", {{"device.bus", "bluetooth"}}, false, ""}, "airpods"},
        {{1, "usb", "AIRPODS copy", {{"device.form_factor", "internal"}}, false, ""}, "airpods"},
        {{1, "bluez_output.BB", "Headset", {{"device.bus", "bluetooth"}}, false, ""}, "headphones"},
        {{1, "raop_output.tv", "Living room", {}, false, ""}, "airplayaudio"},
        {{1, "alsa_output.pci", "Built-in Audio", {{"device.form_factor", "internal"}}, false, ""}, "laptopcomputer"},
        {{1, "alsa_output.pci", "Monitor", {}, false, "hdmi-output-1"}, "tv"},
        {{1, "alsa_output.usb", "USB Audio", {{"device.bus", "usb"}}, false, "analog-output"}, "hifispeaker"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AudioDevices::symbol(c.sink), c.symbol) << c.sink.description;
    }
}

TEST(AudioDevicesCallTest, OnlyUncorkedRecordersOfOtherAppsOnRealMicrophonesAreCalls) {
    SimSoundServer server;
    SimRecordStore defaults;
    server.sourceList = {mic(1, "builtin"),
                         {2, "speakers.monitor", "Monitor", {{"device.class", "monitor"}}, true, false, {1}}};
    AudioDevices devices(
        server, defaults,
        [](std::int64_t pid) -> std::optional<std::string> {
            return pid == 100 ? std::optional<std::string>("org.example.Meeting") : std::nullopt;
        },
        4242);
    auto recorder = [](std::uint32_t source, std::string pid, std::string appId, bool corked = false) {
        SoundServer::Properties properties{{"application.process.id", std::move(pid)}};
        if (!appId.empty()) {
            properties["application.id"] = std::move(appId);
        }
        return SoundServer::Recorder{0, source, properties, corked};
    };
    const struct {
        SoundServer::Recorder recorder;
        std::optional<std::string> app;
        bool call;
    } cases[] = {
        {recorder(1, "100", "stream.id"), "org.example.Meeting", true},
        {recorder(1, "101", "org.example.Dictaphone"), "org.example.Dictaphone", true},
        {recorder(1, "102", ""), "pid:102", true},
        {recorder(1, "103", "", true), std::nullopt, false},
        {recorder(2, "104", "org.example.Visualiser"), std::nullopt, false},
        {recorder(1, "4242", "Ferlune"), std::nullopt, false},
        {recorder(1, "105", "org.PulseAudio.pavucontrol"), "org.PulseAudio.pavucontrol", false},
        {recorder(1, "106", "kcm_pulseaudio"), "kcm_pulseaudio", false},
    };
    for (const auto& c : cases) {
        server.recorderList = {c.recorder};
        const auto apps = devices.recordingApps();
        ASSERT_TRUE(apps.has_value());
        EXPECT_EQ(apps->empty() ? std::nullopt : std::optional(apps->front()), c.app);
        EXPECT_EQ(devices.micInUse(), c.call) << c.recorder.properties.at("application.process.id");
    }
    server.reachable = false;
    EXPECT_FALSE(devices.micInUse());
}

} // namespace
} // namespace ferlune
