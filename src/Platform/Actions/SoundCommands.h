#pragma once

#include "Platform/Audio/SoundServerState.h"
#include "Platform/Concurrency/Lifetime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace ferlune {

class AudioDevices;
class Executor;
class HUD;

// The sound commands of the action runner: the microphone toggle, push-to-talk, the next output and the
// microphone mute at a call's start. The device work runs on the audio queue; the displays and the runner's
// microphone and push-to-talk callbacks follow on the main queue. A microphone toggle asked while another still
// waits on the audio queue joins it: the presses are taken together, so two quick presses leave the microphone as
// it was, and no press waits behind presses nobody wants any more.
class SoundCommands {
public:
    // The runner's callbacks, read when a report arrives, so that ones installed later are used.
    struct Callbacks {
        const std::function<void(bool muted)>& onMicChange;
        const std::function<void(bool open)>& onTalkChange;
    };

    // Everything given must outlive this object; `devices` is used on `audioQueue` only.
    SoundCommands(AudioDevices& devices, Executor& audioQueue, Executor& main, HUD& hud, Callbacks callbacks);
    ~SoundCommands();
    SoundCommands(const SoundCommands&) = delete;
    SoundCommands& operator=(const SoundCommands&) = delete;

    void toggleMic();
    void nextOutput();
    // Push-to-talk: true as the hold begins, false as it ends.
    void talk(bool down);
    void muteForCall();
    // At quit: a microphone that push-to-talk holds open is muted again, waiting for the audio queue.
    void endTalkNow();

private:
    // Presses not taken yet, by the queued run that takes them.
    struct Toggles {
        std::mutex lock;
        std::map<std::uint64_t, int> asked;
        // The run later presses join: none once it started, or once other microphone work was queued after it
        // (push-to-talk, a call's mute), which the presses after that work must not overtake.
        std::uint64_t open = 0;
        std::uint64_t lastRun = 0;
    };

    void runToggles(std::uint64_t run);
    void sealToggles();
    void onMain(std::function<void(SoundCommands&)> work);
    void micChanged(bool muted) const;
    // Shows what the sound server's state keeps a command from doing.
    void say(SoundServerState state);

    AudioDevices& devices_;
    Executor& audio_;
    Executor& main_;
    HUD& hud_;
    Callbacks callbacks_;
    Toggles toggles_;
    Lifetime lifetime_;
};

} // namespace ferlune
