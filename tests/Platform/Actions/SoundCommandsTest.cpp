#include "Platform/Actions/SoundCommands.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Sim/SimSoundServer.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Overlays/HUD.h"
#include "Platform/Overlays/Sim/SimHudView.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

class SoundCommandsTest : public testing::Test {
protected:
    SoundCommandsTest() {
        server.sourceList = {{1, "mic", "Microphone", {{"device.class", "sound"}}, false, false, {1}}};
        server.sinkList = {
            {1, "speakers", "Speakers", {{"device.class", "sound"}, {"device.form_factor", "internal"}}, false, ""},
            {2, "usb", "USB Headset", {{"device.class", "sound"}, {"device.bus", "usb"}}, false, ""}};
        server.defaultName = "speakers";
        onMicChange = [this](bool muted) { events.push_back(muted ? "mic muted" : "mic open"); };
        onTalkChange = [this](bool open) { events.push_back(open ? "talk on" : "talk off"); };
    }

    // The audio queue's work, then the main queue's reports.
    void settle() {
        audio.runPending();
        main.runPending();
    }
    bool micMuted() { return server.source("mic")->muted; }

    SimSoundServer server;
    SimRecordStore store;
    AudioDevices devices{server, store, nullptr, 4242};
    ManualScheduler audio;
    ManualScheduler main;
    SimHudView view;
    HUD hud{view, main};
    std::function<void(bool)> onMicChange;
    std::function<void(bool)> onTalkChange;
    std::vector<std::string> events;
    SoundCommands commands{devices, audio, main, hud, {.onMicChange = onMicChange, .onTalkChange = onTalkChange}};
};

TEST_F(SoundCommandsTest, TheMicrophoneToggleSaysWhatItDid) {
    commands.toggleMic();
    settle();
    EXPECT_TRUE(micMuted());
    EXPECT_EQ(view.text, "Microphone off");
    EXPECT_EQ(view.symbol, "mic.slash.fill");
    commands.toggleMic();
    settle();
    EXPECT_EQ(view.text, "Microphone on");
    EXPECT_EQ(events, (std::vector<std::string>{"mic muted", "mic open"}));

    server.sourceList.clear();
    commands.toggleMic();
    settle();
    EXPECT_EQ(view.text, "No microphone to mute");
    EXPECT_EQ(events.size(), 2U) << "no callback when nothing changed";
}

TEST_F(SoundCommandsTest, TogglesQueuedTogetherAreTakenAsTheNewestAsksOnce) {
    // Presses made while the audio queue is busy: an odd number toggles once, an even number leaves the
    // microphone as it was; either way one run does the work and one display says the outcome.
    const struct {
        int presses;
        bool muted;
        const char* text;
        std::vector<std::string> events;
    } cases[] = {
        {1, true, "Microphone off", {"mic muted"}},
        {2, false, "Microphone on", {}},
        {3, true, "Microphone off", {"mic muted"}},
    };
    for (const auto& c : cases) {
        events.clear();
        view.announcements.clear();
        for (int i = 0; i < c.presses; ++i) {
            commands.toggleMic();
        }
        settle();
        EXPECT_EQ(micMuted(), c.muted) << c.presses << " presses";
        EXPECT_EQ(view.text, c.text) << c.presses << " presses";
        EXPECT_EQ(view.announcements.size(), 1U) << c.presses << " presses";
        EXPECT_EQ(events, c.events) << c.presses << " presses";
        if (micMuted()) {
            commands.toggleMic();
            settle();
        }
    }
}

TEST_F(SoundCommandsTest, AToggleAfterAPushToTalkHoldRunsBehindIt) {
    commands.toggleMic();
    commands.talk(true);
    commands.toggleMic();
    settle();
    // The press after the hold began runs behind it, on its own: joined to the press before, the two would undo
    // each other in front of the hold.
    EXPECT_EQ(events, (std::vector<std::string>{"mic muted", "talk on", "mic open", "mic muted"}));
    EXPECT_TRUE(micMuted());
}

TEST_F(SoundCommandsTest, TheNextOutputIsNamedWithItsSymbol) {
    const struct {
        std::vector<SoundServer::Sink> sinks;
        std::set<std::string> refused;
        const char* text;
        const char* symbol;
    } cases[] = {
        {{{1, "speakers", "Speakers", {{"device.class", "sound"}}, false, ""},
          {2, "usb", "USB Headset", {{"device.class", "sound"}}, false, ""}},
         {},
         "USB Headset",
         "hifispeaker"},
        {{{1, "speakers", "Speakers", {{"device.class", "sound"}}, false, ""}},
         {},
         "Only one audio output",
         "speaker.wave.2"},
        {{{1, "speakers", "Speakers", {{"device.class", "sound"}}, false, ""},
          {2, "usb", "USB Headset", {{"device.class", "sound"}}, false, ""}},
         {"usb"},
         "Could not switch the audio output",
         "speaker.slash"},
    };
    for (const auto& c : cases) {
        server.sinkList = c.sinks;
        server.refusedSinks = c.refused;
        server.defaultName = "speakers";
        commands.nextOutput();
        settle();
        EXPECT_EQ(view.text, c.text);
        EXPECT_EQ(view.symbol, c.symbol);
    }
}

TEST_F(SoundCommandsTest, ASoundServerThatCannotDoTheCommandIsSaidByItsState) {
    // The server gone, silent, or there without a single output: each command says which, never "Only one audio
    // output" with none, nor "Microphone is already on" about a microphone nobody can see.
    const struct {
        const char* what;
        bool reachable;
        SoundServerState unreachableAs;
        bool sinks;
        SoundServerState said;
    } servers[] = {
        {"gone", false, SoundServerState::noServer, true, SoundServerState::noServer},
        {"silent", false, SoundServerState::notAnswering, true, SoundServerState::notAnswering},
        {"no output", true, SoundServerState::noServer, false, SoundServerState::noOutput},
    };
    const struct {
        const char* name;
        std::function<void(SoundCommands&)> run;
        // A command that needs no output works on without one.
        bool needsOutput;
    } commandsTried[] = {
        {"next output", [](SoundCommands& c) { c.nextOutput(); }, true},
        {"microphone", [](SoundCommands& c) { c.toggleMic(); }, false},
        {"push-to-talk", [](SoundCommands& c) { c.talk(true); }, false},
    };
    const auto sinks = server.sinkList;
    for (const auto& s : servers) {
        for (const auto& command : commandsTried) {
            if (!command.needsOutput && s.said == SoundServerState::noOutput) {
                continue;
            }
            server.reachable = s.reachable;
            server.unreachableAs = s.unreachableAs;
            server.sinkList = s.sinks ? sinks : std::vector<SoundServer::Sink>{};
            view.text.clear();
            command.run(commands);
            settle();
            EXPECT_EQ(view.text, wordsOf(s.said).text) << s.what << ", " << command.name;
            EXPECT_EQ(view.symbol, wordsOf(s.said).symbol) << s.what << ", " << command.name;
            commands.talk(false);
            settle();
        }
    }
    EXPECT_TRUE(events == std::vector<std::string>(events.size(), "talk off")) << "nothing changed meanwhile";

    // Only hardware counts as an output to switch to: a server with a null sink alone has none.
    server.reachable = true;
    server.sinkList = {{3, "null", "Null Output", {{"device.class", "abstract"}}, false, ""}};
    commands.nextOutput();
    settle();
    EXPECT_EQ(view.text, wordsOf(SoundServerState::noOutput).text);
}

TEST_F(SoundCommandsTest, PushToTalkOverAnOpenMicrophoneOnlySaysSo) {
    commands.talk(true);
    settle();
    EXPECT_EQ(view.text, "Microphone is already on");
    commands.talk(false);
    settle();
    EXPECT_EQ(events, (std::vector<std::string>{"talk off"}));
    EXPECT_FALSE(micMuted());
}

TEST_F(SoundCommandsTest, PushToTalkOpensAProgramMutedMicrophoneForTheHold) {
    commands.toggleMic();
    settle();
    events.clear();
    commands.talk(true);
    settle();
    EXPECT_FALSE(micMuted());
    EXPECT_EQ(events, (std::vector<std::string>{"talk on", "mic open"}));
    commands.talk(false);
    settle();
    EXPECT_TRUE(micMuted());
    EXPECT_EQ(events, (std::vector<std::string>{"talk on", "mic open", "talk off", "mic muted"}));
}

TEST_F(SoundCommandsTest, AFailedReMuteLeavesTheMicrophoneShownOpen) {
    commands.toggleMic();
    commands.talk(true);
    settle();
    events.clear();
    server.refusedSources = {"mic"};
    commands.talk(false);
    settle();
    EXPECT_EQ(events, (std::vector<std::string>{"talk off"}));
    EXPECT_TRUE(devices.muteRetryPending);
}

TEST_F(SoundCommandsTest, MuteForCallMarksOnlyAMuteItMade) {
    commands.muteForCall();
    settle();
    EXPECT_TRUE(micMuted());
    EXPECT_TRUE(devices.callMuteActive);
    EXPECT_EQ(view.text, "Call started: microphone off");

    // Muted by the program before the call: the message and the callback, but the call's end must not open it.
    devices.callMuteActive = false;
    events.clear();
    view.text.clear();
    commands.muteForCall();
    settle();
    EXPECT_EQ(view.text, "Call started: microphone off");
    EXPECT_EQ(events, (std::vector<std::string>{"mic muted"}));
    EXPECT_FALSE(devices.callMuteActive);
}

TEST_F(SoundCommandsTest, QuitMutesAMicrophoneThatPushToTalkHoldsOpen) {
    commands.toggleMic();
    commands.talk(true);
    settle();
    ASSERT_FALSE(micMuted());
    commands.endTalkNow();
    EXPECT_TRUE(micMuted());
}

} // namespace
} // namespace ferlune
