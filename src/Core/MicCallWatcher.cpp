#include "MicCallWatcher.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Executor.h"

namespace ferlune {

MicCallWatcher::MicCallWatcher(AudioDevices& devices, Executor& audioQueue, Executor& main, const Clock& clock,
                               Hooks hooks)
    : devices_(devices), audio_(audioQueue), main_(main), clock_(clock), hooks_(std::move(hooks)) {}

MicCallWatcher::~MicCallWatcher() {
    changes_.reset();
    timer_.cancel();
    // On the audio queue, so that no check is half-way through while the token goes.
    audio_.sync([this] { lifetime_.end(); });
}

void MicCallWatcher::start(double interval) {
    interval_ = interval;
    // Reports come on any thread; refresh() may be called from any.
    changes_ = devices_.watchInputs([this, lifetime = lifetime_.token()] {
        if (lifetime.alive()) {
            refresh();
        }
    });
    refresh();
    if (!changes_) {
        checkLater();
    }
}

void MicCallWatcher::checkLater() {
    if (!timer_.isCancelled()) {
        return;
    }
    timer_ = main_.postAfter(interval_, lifetime_, [this] {
        if (!changes_) {
            checkLater();
        }
        refresh();
    });
}

void MicCallWatcher::refresh() {
    if (queued_.exchange(true)) {
        return;
    }
    audio_.post(lifetime_, [this] {
        queued_.store(false);
        check();
    });
}

void MicCallWatcher::post(std::function<void(MicCallWatcher&)> work) {
    main_.post(lifetime_, [this, work = std::move(work)] { work(*this); });
}

void MicCallWatcher::check() {
    AudioDevices& devices = devices_;
    // A re-mute that push-to-talk could not make is retried, unless a hold owns the microphone again.
    if (devices.muteRetryPending && !devices.talkReopened) {
        if (devices.isMicMuted() || devices.toggleMic() == true) {
            devices.muteRetryPending = false;
            post([](MicCallWatcher& w) { w.hooks_.micChanged(true); });
        }
    }

    Report report;
    const bool watching = hooks_.watching && hooks_.watching();
    if (watching && !primed_) {
        primed_ = true;
        const bool inUse = devices.micInUse();
        tracker_ = CallTracker(inUse);
        report.primed = inUse;
    } else if (watching) {
        report.transition = tracker_.update(devices.micInUse(), clock_.now());
    } else {
        const bool wasInCall = tracker_.inCall;
        tracker_ = CallTracker();
        primed_ = false;
        if (wasInCall) {
            report.transition = false;
        }
    }

    // The end of a call opens the microphone only when this program muted it for the call, and never while
    // push-to-talk holds it.
    if (report.transition == false && devices.callMuteActive) {
        devices.callMuteActive = false;
        if (!devices.talkReopened && devices.isMicMuted()) {
            const bool open = !devices.isMicMuted() || devices.toggleMic() == false;
            if (open) {
                post([](MicCallWatcher& w) { w.hooks_.micChanged(false); });
            }
        }
    }

    report.muted = devices.isMicMuted();
    // What only time settles (a call's start or end delay, a re-mute to retry) is looked at again.
    const bool pending = tracker_.pendingSince.has_value() || (devices.muteRetryPending && !devices.talkReopened);
    post([report, pending](MicCallWatcher& w) {
        if (pending && w.changes_ && w.interval_ > 0) {
            w.checkLater();
        }
        w.hooks_.report(report);
    });
}

} // namespace ferlune
