/*
 * Drives the call watcher against a simulated sound server whose source and recorder lists the
 * tests set directly. Two manual schedulers stand for the audio and main queues, and the audio one
 * doubles as the clock. The hooks collect reports and microphone changes, and the tests check when
 * calls start and end, what the watching switch does, the reopening of a microphone muted for a
 * call, and the retry of a refused mute. They also compare polling once per interval with checking
 * only when the server reports a change.
 */
#include "Core/MicCallWatcher.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Sim/SimSoundServer.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using Report = MicCallWatcher::Report;

class MicCallWatcherTest : public testing::Test {
protected:
    MicCallWatcherTest() {
        // Gives the server one source, index 1, named mic. The stream made by startRecorder refers
        // to it by that index.
        server.sourceList = {{1, "mic", "Microphone", {{"device.class", "sound"}}, false, false, {1}}};
    }

    // One check at the current time, the reports included.
    void check() {
        // Runs the audio queue and then the main queue once each, which is enough here for the
        // refresh and the report it leads to.
        watcher.refresh();
        audio.runPending();
        main.runPending();
    }
    // Checks every interval until `seconds` have passed.
    void checkFor(double seconds) {
        // For example, checkFor(3) makes two checks, at +1.5 s and +3 s; checkFor(7.5) makes five.
        for (double t = 0; t < seconds; t += interval) {
            audio.advance(interval);
            check();
        }
    }
    void startRecorder() {
        // Stream 7 on source 1 for the meeting application. Replacing the whole list also drops
        // any earlier recorder.
        server.recorderList = {
            {7, 1, {{"application.id", "org.example.Meeting"}, {"application.process.id", "99"}}, false}};
    }
    // Keeps only the reports that carry a transition, so tests compare the starts and ends in
    // order.
    std::vector<std::optional<bool>> transitions() const {
        std::vector<std::optional<bool>> list;
        for (const auto& report : reports) {
            if (report.transition) {
                list.push_back(report.transition);
            }
        }
        return list;
    }

    static constexpr double interval = 1.5;
    SimSoundServer server;
    SimRecordStore store;
    AudioDevices devices{server, store, nullptr, 4242};
    ManualScheduler audio; // also the clock
    ManualScheduler main;
    bool watching = true;
    std::vector<bool> micChanges;
    std::vector<Report> reports;
    MicCallWatcher watcher{devices, audio, main, audio,
                           MicCallWatcher::Hooks{.watching = [this] { return watching; },
                                                 .micChanged = [this](bool muted) { micChanges.push_back(muted); },
                                                 .report = [this](const Report& r) { reports.push_back(r); }}};
};

TEST_F(MicCallWatcherTest, ACallStartsAfterTwoSecondsOfRecordingAndEndsFiveSecondsAfterIt) {
    check();
    // The first check carries no transition.
    EXPECT_EQ(reports.back(), (Report{false, false, std::nullopt})) << "watching begins outside a call";
    startRecorder();
    checkFor(3);
    // The recorder is first seen at the first of these two checks, so at the second only 1.5 s
    // have passed since then.
    EXPECT_TRUE(transitions().empty()) << "1.5 s of recording since it was noticed is not yet a call";
    checkFor(1.5);
    // The third check comes 3 s after the recorder was first seen, past the two seconds, and
    // starts the call.
    EXPECT_EQ(transitions(), (std::vector<std::optional<bool>>{true}));

    server.recorderList.clear();
    checkFor(6);
    EXPECT_EQ(transitions().size(), 1U) << "4.5 s since the recording was last seen";
    checkFor(1.5);
    EXPECT_EQ(transitions(), (std::vector<std::optional<bool>>{true, false}));
}

TEST_F(MicCallWatcherTest, WithoutACallSettingNoRecorderIsLookedAt) {
    watching = false;
    startRecorder();
    checkFor(9);
    // The simulated server counts list reads, which shows that the recorder list is never read
    // while watching is off.
    EXPECT_EQ(server.recorderReads, 0);
    EXPECT_TRUE(transitions().empty());
}

TEST_F(MicCallWatcherTest, ACallRunningWhenWatchingBeginsIsTakenOverAtOnce) {
    watching = false;
    startRecorder();
    // A check while not watching sees nothing. The next check, with watching on, finds the
    // recorder already running and reports it as a call in progress, without a transition.
    check();
    watching = true;
    check();
    EXPECT_EQ(reports.back(), (Report{false, true, std::nullopt}));
    // Switching every call setting off ends it at the next check.
    watching = false;
    checkFor(1.5);
    EXPECT_EQ(transitions(), (std::vector<std::optional<bool>>{false}));
}

TEST_F(MicCallWatcherTest, TheEndOfACallOpensAMicrophoneMutedForItInTheSameCheck) {
    startRecorder();
    check();
    // Mutes by hand, then marks the mute as the call's, so the end of the call is what opens it.
    ASSERT_EQ(devices.toggleMic(), true);
    devices.callMuteActive = true;
    server.recorderList.clear();
    // Five checks end the call. The change hook then reports exactly one unmute, and the call-mute
    // flag is cleared.
    checkFor(7.5);
    EXPECT_FALSE(server.source("mic")->muted);
    EXPECT_EQ(micChanges, (std::vector<bool>{false}));
    EXPECT_FALSE(reports.back().muted);
    EXPECT_FALSE(devices.callMuteActive);
}

TEST_F(MicCallWatcherTest, AMicrophoneMutedBeforeTheCallOrHeldByPushToTalkStaysAsItIs) {
    // Case one: the mute is the user's, not the call's, so it stays. Case two: the call muted the
    // microphone but push-to-talk had reopened it, so it is open and stays open. Neither case
    // reports a microphone change.
    const struct {
        bool callMute;
        bool talkReopened;
        bool mutedAfter;
    } cases[] = {{false, false, true}, {true, true, false}};
    for (const auto& c : cases) {
        server.source("mic")->muted = false;
        server.recorderList.clear();
        startRecorder();
        // Turning watching off and then on takes the call over at once, as in the test above,
        // rather than waiting for two seconds of recording.
        watching = false;
        check();
        watching = true;
        check();
        ASSERT_EQ(devices.toggleMic(), true);
        devices.callMuteActive = c.callMute;
        if (c.talkReopened) {
            server.source("mic")->muted = false;
            devices.talkReopened = true;
        }
        server.recorderList.clear();
        micChanges.clear();
        checkFor(7.5);
        EXPECT_EQ(server.source("mic")->muted, c.mutedAfter);
        EXPECT_TRUE(micChanges.empty());
        // Clears push-to-talk and toggles the mute back off, so the next case starts from an open
        // microphone.
        devices.talkReopened = false;
        devices.toggleMic();
    }
}

TEST_F(MicCallWatcherTest, AFailedReMuteIsRetriedUntilItHolds) {
    // Mute, hold push-to-talk, then release while the server refuses the source. The re-mute fails
    // and leaves a retry pending.
    devices.toggleMic();
    devices.beginTalk();
    server.refusedSources = {"mic"};
    devices.endTalk();
    ASSERT_TRUE(devices.muteRetryPending);
    // A check while the source is still refused changes nothing.
    check();
    EXPECT_TRUE(micChanges.empty());
    server.refusedSources.clear();
    // Once the server accepts again, the next check re-mutes, reports the change and clears the
    // pending retry.
    check();
    EXPECT_EQ(micChanges, (std::vector<bool>{true}));
    EXPECT_TRUE(server.source("mic")->muted);
    EXPECT_FALSE(devices.muteRetryPending);
    EXPECT_TRUE(reports.back().muted);
}

TEST_F(MicCallWatcherTest, WithChangeReportsItChecksOnReportsAndLooksAgainOnlyWhileACallIsPending) {
    server.reportsChanges = true;
    // Both queues share the audio queue's clock here: the timer runs on the main queue.
    auto pass = [&](double seconds) {
        audio.advance(seconds);
        main.advanceTo(audio.now());
        for (int i = 0; i < 4; ++i) {
            audio.runPending();
            main.runPending();
        }
    };
    watcher.start(interval);
    pass(0);
    ASSERT_EQ(reports.size(), 1u);
    pass(60);
    EXPECT_EQ(reports.size(), 1u) << "no check without a report";

    startRecorder();
    // Two reports made before anything runs are expected to share one check.
    server.notifyInputsChanged();
    server.notifyInputsChanged();
    pass(0);
    EXPECT_EQ(reports.size(), 2u) << "reports before the check begins share it";
    pass(interval);
    EXPECT_EQ(transitions(), std::vector<std::optional<bool>>{}) << "1.5 s of recording";
    // With no new change report, the watcher still looks again one interval later because a start
    // is pending. Once the call has started, nothing is pending and no further look happens.
    pass(interval);
    EXPECT_EQ(transitions(), std::vector<std::optional<bool>>{true}) << "looked at again while the start pended";
    const std::size_t afterStart = reports.size();
    pass(60);
    EXPECT_EQ(reports.size(), afterStart) << "nothing pending, nothing looked at";
}

TEST_F(MicCallWatcherTest, WithoutChangeReportsItChecksOncePerInterval) {
    watcher.start(interval);
    main.runPending();
    audio.runPending();
    main.runPending();
    ASSERT_EQ(reports.size(), 1u);
    for (int i = 0; i < 4; ++i) {
        // Here the interval timer runs on the main clock. Each interval brings one check, so four
        // intervals bring four reports on top of the first.
        main.advance(interval);
        audio.runPending();
        main.runPending();
    }
    EXPECT_EQ(reports.size(), 5u);
}

} // namespace
} // namespace ferlune
