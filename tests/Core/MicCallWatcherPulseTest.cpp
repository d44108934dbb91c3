/*
 * Runs the call watcher against a real sound server. A microphone module backed by a FIFO in the
 * temporary folder is loaded through pactl, and a parecord child records from it under a meeting
 * application id. Checks are driven on a manual clock, so the test controls how long the recording
 * and the silence last. The watcher's report hook keeps every transition and, on a start, asks the
 * sound commands to mute for the call. The mute state read back through pactl and the HUD text
 * then show the whole path from detection to action.
 */
#include "Core/MicCallWatcher.h"
#include "Platform/Actions/SoundCommands.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Linux/PulseSoundServer.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Overlays/HUD.h"
#include "Platform/Overlays/Sim/SimHudView.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Support/ChildProcess.h"
#include "Support/Pactl.h"
#include "Support/RequireService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace ferlune {
namespace {

using pactl::eventually;

bool micMuted() {
    // Reads the source's mute state through pactl. A failed run gives an empty string, which reads
    // as not muted.
    return pactl::run("get-source-mute ferlune_watch_mic").value_or("").find("yes") != std::string::npos;
}

// The call watch on the real sound server, its time on a manual clock: the recorder is real, the seconds are not.
class MicCallWatcherPulseTest : public testing::Test {
protected:
    void SetUp() override {
        // Skips the test, rather than failing it, where no sound server can be reached.
        FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "A sound server (PULSE_SERVER)");
        const auto fifo = std::filesystem::path(::testing::TempDir()) / "ferlune-watch-mic.fifo";
        mic = std::make_unique<pactl::Module>(
            pactl::microphoneModule("ferlune_watch_mic", fifo.string(), pactl::cardProperties));
        ASSERT_TRUE(mic->loaded());
        // The server may take a moment to list the new source, and its mute can only be set once
        // it appears. The unmute is then awaited, so the test starts with an open microphone.
        ASSERT_TRUE(eventually([] { return pactl::run("get-source-mute ferlune_watch_mic").has_value(); }));
        pactl::run("set-source-mute ferlune_watch_mic 0");
        ASSERT_TRUE(eventually([] { return !micMuted(); }));
    }

    // Checks every 1.5 s of the manual clock for `seconds`; at a call's start the microphone is muted for it.
    void checksFor(double seconds) {
        // Each step advances the audio clock 1.5 s, refreshes, then runs the audio and main queues
        // twice in turn. The second round lets follow-up work that one queue posts to the other,
        // such as the mute asked for by a report, finish within the same step.
        for (double t = 0; t < seconds; t += 1.5) {
            audio.advance(1.5);
            watcher.refresh();
            audio.runPending();
            main.runPending();
            audio.runPending();
            main.runPending();
        }
    }
    bool recorderListed() {
        // Matches only the application id, so this tells whether the stream is still listed,
        // whatever source it is on.
        return pactl::run("list source-outputs").value_or("").find("org.example.Meeting") != std::string::npos;
    }
    // The recorder records from the test's microphone. PipeWire lists a new stream before its session manager
    // has linked it to the device it asked for.
    bool recorderOnMicrophone() {
        const std::string sources = pactl::run("list short sources").value_or("");
        // Short listing lines are tab-separated with the index first. The name is searched with a
        // tab on each side, so a longer name that contains it does not match.
        const auto line = sources.find("\tferlune_watch_mic\t");
        if (line == std::string::npos) {
            return false;
        }
        // The index is the text from the start of that line, just after the previous newline or at
        // the start of the output, up to the tab before the name. For example, a line
        // "12\tferlune_watch_mic\t..." gives "12".
        const auto start = sources.rfind('\n', line);
        const std::string index = sources.substr(start == std::string::npos ? 0 : start + 1,
                                                 line - (start == std::string::npos ? 0 : start + 1));
        const std::string outputs = pactl::run("list source-outputs").value_or("");
        std::size_t block = 0;
        // Each "Source Output #" heading starts a block that runs to the next heading. A block
        // counts only if it names the meeting application, is on this source's index and is not
        // corked.
        while ((block = outputs.find("Source Output #", block)) != std::string::npos) {
            const auto next = outputs.find("Source Output #", block + 1);
            const std::string text =
                outputs.substr(block, next == std::string::npos ? std::string::npos : next - block);
            if (text.find("org.example.Meeting") != std::string::npos &&
                text.find("Source: " + index + "\n") != std::string::npos &&
                text.find("Corked: no") != std::string::npos) {
                return true;
            }
            // After the last block next is npos, which ends the loop.
            block = next;
        }
        return false;
    }

    std::unique_ptr<pactl::Module> mic;
    PulseConnection connection{"Ferlune test"};
    PulseSoundServer server{connection};
    SimRecordStore store;
    AudioDevices devices{server, store, nullptr, ::getpid()};
    ManualScheduler audio; // also the clock
    ManualScheduler main;
    SimHudView view;
    HUD hud{view, main};
    std::function<void(bool)> onMicChange;
    std::function<void(bool)> onTalkChange;
    SoundCommands commands{devices, audio, main, hud, {.onMicChange = onMicChange, .onTalkChange = onTalkChange}};
    std::vector<bool> transitions;
    // The audio scheduler is passed both as a queue and as the clock. Watching is always on and
    // microphone changes are ignored; the report hook is what this test observes.
    MicCallWatcher watcher{devices, audio, main, audio,
                           MicCallWatcher::Hooks{.watching = [] { return true; },
                                                 .micChanged = [](bool) {},
                                                 .report =
                                                     [this](const MicCallWatcher::Report& report) {
                                                         if (report.transition) {
                                                             transitions.push_back(*report.transition);
                                                             if (*report.transition) {
                                                                 // Only a start issues a command. The final check
                                                                 // that the microphone opens again shows that the end
                                                                 // is handled without this hook.
                                                                 commands.muteForCall();
                                                             }
                                                         }
                                                     }}};
};

TEST_F(MicCallWatcherPulseTest, ARecorderStartsACallThatMutesTheMicrophoneAndItsEndOpensIt) {
    checksFor(1.5);
    ChildProcess meeting({"parecord", "--device=ferlune_watch_mic", "--raw",
                          "--property=application.id=org.example.Meeting", "/dev/null"});
    // Waits until the recorder is linked to the test's microphone and is not corked, so the checks
    // below can see it.
    ASSERT_TRUE(eventually([&] { return recorderOnMicrophone(); }));
    checksFor(1.5);
    // One check after the recorder is linked is not yet enough recording for a call.
    EXPECT_TRUE(transitions.empty()) << "not yet two seconds of recording";
    // Two more checks start the call, exactly once.
    checksFor(3);
    EXPECT_EQ(transitions, (std::vector<bool>{true}));
    EXPECT_TRUE(eventually([] { return micMuted(); })) << "muted as the call started";
    EXPECT_EQ(view.text, "Call started: microphone off");

    meeting.stop();
    // The stream must be gone from the server before the silence is timed.
    ASSERT_TRUE(eventually([&] { return !recorderListed(); }));
    // Four checks, 6 s on the clock, do not yet end the call; the fifth check below does.
    checksFor(6);
    EXPECT_EQ(transitions.size(), 1U) << "less than five seconds without recording";
    checksFor(1.5);
    EXPECT_EQ(transitions, (std::vector<bool>{true, false}));
    EXPECT_TRUE(eventually([] { return !micMuted(); })) << "opened again as the call ended";
}

} // namespace
} // namespace ferlune
