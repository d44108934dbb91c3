#pragma once

#include "GestureCore/CallTracker.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/Published.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ferlune {

class AudioDevices;
class Clock;

// The coordinator's watch over the microphone and calls. Each check runs on the audio queue: it retries a re-mute
// that push-to-talk left pending, asks whether the microphone is muted and, while a call setting needs it,
// whether another application records from it, and feeds that to the call tracker; at a call's end it opens a
// microphone muted for that call. What the views show is handed to the main queue.
//
// Once started it checks whenever the sound server reports a change of the inputs or the recorders, and looks
// again one interval later while a call's start or end, or a re-mute, is still pending. A server that reports
// nothing is checked once per interval.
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
        std::function<bool()> watching = {};
        // The microphone is now muted (true) or open (false) through this watch. Main queue.
        std::function<void(bool muted)> micChanged = {};
        // The check's report. Main queue, after any micChanged of the same check.
        std::function<void(const Report&)> report = {};
    };

    // Everything given must outlive this object; `devices` is used on `audioQueue` only.
    MicCallWatcher(AudioDevices& devices, Executor& audioQueue, Executor& main, const Clock& clock, Hooks hooks);
    ~MicCallWatcher();
    MicCallWatcher(const MicCallWatcher&) = delete;
    MicCallWatcher& operator=(const MicCallWatcher&) = delete;

    // Checks at once, then as the server reports changes (see above), at most `interval` seconds apart while
    // something is pending. Main thread.
    void start(double interval);
    // Queues one check on the audio queue; a check queued already and not yet begun is not doubled.
    void refresh();

private:
    void check();
    void post(std::function<void(MicCallWatcher&)> work);
    // Main thread: the next check `interval_` from now, unless one is due already.
    void checkLater();

    AudioDevices& devices_;
    Executor& audio_;
    Executor& main_;
    const Clock& clock_;
    Hooks hooks_;
    double interval_ = 0;
    // Main thread only.
    std::optional<Subscription> changes_;
    // Repeating without reports; once, while something is pending, with them.
    DelayedTask timer_;
    // Any thread: a check is queued and has not begun.
    std::atomic<bool> queued_{false};
    // Audio queue only.
    CallTracker tracker_;
    bool primed_ = false;
    // Queued work does nothing once the watcher is gone.
    Lifetime lifetime_;
};

} // namespace ferlune
