#pragma once

#include "Platform/Audio/SoundServerState.h"
#include "Platform/Concurrency/Lifetime.h"

#include <functional>
#include <memory>

namespace ferlune {

class AudioDevices;
class Executor;
class HUD;

// The sound commands of the action runner: the microphone toggle, push-to-talk, the next output and the
// microphone mute at a call's start. The device work runs on the audio queue; the displays and the runner's
// microphone and push-to-talk callbacks follow on the main queue.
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
    void onMain(std::function<void(SoundCommands&)> work);
    void micChanged(bool muted) const;
    // Shows what the sound server's state keeps a command from doing.
    void say(SoundServerState state);

    AudioDevices& devices_;
    Executor& audio_;
    Executor& main_;
    HUD& hud_;
    Callbacks callbacks_;
    Lifetime lifetime_;
};

} // namespace ferlune
