#pragma once

#include "GestureCore/CallTracker.h"

#include <functional>
#include <memory>
#include <optional>

namespace ferlune {

class AudioDevices;
class Clock;
class Executor;

// The coordinator's watch over the microphone and calls. Each check runs on the audio queue: it retries a re-mute
// that push-to-talk left pending, asks whether the microphone is muted and, while a call setting needs it,
// whether another application records from it, and feeds that to the call tracker; at a call's end it opens a
// microphone muted for that call. What the views show is handed to the main queue.
class MicCallWatcher {
public:
    // One check's findings for the main queue.
    struct Report {
        bool muted = false;
        // Watching has just begun: whether a call is running already (taken over without the start delay).
        std::optional<bool> primed;
        // A call has just started (true) or ended (false).
        std::optional<bool> transition;
        friend bool operator==(const Report&, const Report&) = default;
    };
    struct Hooks {
        // Whether a call setting needs call detection. Called on the audio queue.
        std::function<bool()> watching;
        // The microphone is now muted (true) or open (false) through this watch. Main queue.
        std::function<void(bool muted)> micChanged;
        // The check's report. Main queue, after any micChanged of the same check.
        std::function<void(const Report&)> report;
    };

    // Everything given must outlive this object; `devices` is used on `audioQueue` only.
    MicCallWatcher(AudioDevices& devices, Executor& audioQueue, Executor& main, const Clock& clock, Hooks hooks);
    ~MicCallWatcher();
    MicCallWatcher(const MicCallWatcher&) = delete;
    MicCallWatcher& operator=(const MicCallWatcher&) = delete;

    // Queues one check on the audio queue.
    void refresh();

private:
    void check();
    void post(std::function<void(MicCallWatcher&)> work);

    AudioDevices& devices_;
    Executor& audio_;
    Executor& main_;
    const Clock& clock_;
    Hooks hooks_;
    // Audio queue only.
    CallTracker tracker_;
    bool primed_ = false;
    // Queued work holds this weakly and does nothing once the watcher is gone.
    std::shared_ptr<MicCallWatcher*> self_;
};

} // namespace ferlune
