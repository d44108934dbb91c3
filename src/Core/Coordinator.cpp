#include "Coordinator.h"

#include "DebugFile.h"
#include "Platform/Actions/AppHistory.h"
#include "Platform/Audio/AppVolume.h"
#include "Platform/Clipboard/ClipboardSwitch.h"
#include "Platform/Desktop/FrontApplication.h"
#include "Platform/Session/SessionEvents.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>

namespace ferlune {

Coordinator::Coordinator(Backends backends)
    : backends_(backends), touch_(backends.touchSource, backends.touchQueue, backends.main, backends.clock),
      arbiter_(backends.tap, backends.pointer, backends.main, backends.clock),
      haptics_(backends.actuators, backends.systemHaptics, backends.main), runner_(backends.runner),
      settings_(std::make_shared<const Settings>()),
      gestures_(
          GestureSession::Backends{.main = backends.main,
                                   .touchQueue = backends.touchQueue,
                                   .clock = backends.clock,
                                   .input = backends.input,
                                   .facilities = backends.facilities,
                                   .haptics = haptics_,
                                   .arbiter = arbiter_,
                                   .runner = runner_,
                                   .tutorialEvents = tutorialEvents,
                                   .touchCopy = backends.touchSource.copyControl()},
          GestureSession::Reads{.inputs = [this] { return frameInputs(); },
                                .tutorialMode = [this] { return inTutorial(); },
                                .doubleTapWindow = [this] { return appliedSettings()->feel.doubleTapMS / 1000; }}),
      livePublisher_(live, backends.main),
      trackpads_(
          touch_, backends.touchMonitor, backends.main,
          TrackpadWatch::Hooks{.includeExternal = [this] { return appliedSettings()->general.externalTrackpads; },
                               .restart = [this] { startTouch(); }}) {
    // Frames arrive only while touch input runs, and the destructor stops it before anything else goes.
    touch_.onFrame = [this](const std::vector<TouchPoint>& touches, double time, const TouchInput::Device& device) {
        process(touches, time, device);
    };
    // The status as it is when the block runs: a restart reports its intermediate stop before the new status, and
    // startTouch publishes the new one at once, so a captured value would arrive late and stale.
    touch_.onStatusChange = [this](TouchInput::Status) {
        onMain([](Coordinator& c) { c.touchStatus.set(c.touch_.status()); });
    };
    touch_.onDeviceLost = [this] {
        touchStatus.set(touch_.status());
        trackpadCount.set(static_cast<int>(touch_.runningDevices().size()));
    };
    arbiter_.onClickDuringSlide = [this] { cancelGesture(); };
    if (TouchCopyControl* copy = backends.touchSource.copyControl()) {
        // On the touch queue; the cancellation is queued behind the frame.
        copy->onClickDuringHold = [this] { cancelGesture(); };
        // The problem is read again on the main thread, so that the last change always lands last.
        copy->onProblemChange = [this] {
            onMain([](Coordinator& c) {
                if (TouchCopyControl* control = c.backends_.touchSource.copyControl()) {
                    if (std::optional<std::string> now = control->problem(); now != c.touchCopyProblem.value()) {
                        c.touchCopyProblem.set(std::move(now));
                    }
                }
            });
        };
    }
    runner_.onMicChange = [this](bool muted) { micMuted.set(muted); };
    runner_.onTalkChange = [this](bool open) { talking.set(open); };

    frontSubscription_ =
        backends_.front.subscribe([this](const std::optional<RunningApp>& app) { frontmostChanged(app); });
    backends_.session.onWillSleep = [this] {
        cancelGesture();
        touch_.stop();
    };
    backends_.session.onDidWake = [this] {
        wakeRestart_.cancel();
        wakeRestart_ = backends_.main.postAfter(wakeRestartDelay, lifetime_, [this] { startTouch(); });
    };
    backends_.session.onSessionInactive = [this] { cancelGesture(); };

    frontmostChanged(backends_.front.current());
    trackpads_.start();

    micWatch_ = std::make_unique<MicCallWatcher>(
        backends_.runner.sound.audio, backends_.runner.queues.audio, backends_.main, backends_.clock,
        MicCallWatcher::Hooks{.watching =
                                  [this] {
                                      std::lock_guard guard(lock_);
                                      return callWatching_;
                                  },
                              .micChanged =
                                  [this](bool muted) {
                                      if (runner_.onMicChange) {
                                          runner_.onMicChange(muted);
                                      }
                                  },
                              .report = [this](const MicCallWatcher::Report& report) { micReport(report); }});
    micWatch_->start(micCheckInterval);
}

Coordinator::~Coordinator() {
    // First: the monitor's thread queues work for the main thread.
    trackpads_.stop();
    frontSubscription_.reset();
    backends_.session.onWillSleep = nullptr;
    backends_.session.onDidWake = nullptr;
    backends_.session.onSessionInactive = nullptr;
    micWatch_.reset();
    wakeRestart_.cancel();
    tapRetry_.cancel();
    touch_.stop();
    // No trackpad is open any more: the copies call nothing.
    if (TouchCopyControl* copy = backends_.touchSource.copyControl()) {
        copy->onClickDuringHold = nullptr;
        copy->onProblemChange = nullptr;
    }
    // On the touch queue, so that no frame is half-way through while the token goes; the gesture session then
    // stops its watchdog there too.
    backends_.touchQueue.sync([this] { lifetime_.end(); });
}

void Coordinator::onMain(std::function<void(Coordinator&)> work) {
    backends_.main.post(lifetime_, [this, work = std::move(work)] { work(*this); });
}

void Coordinator::onTouch(std::function<void(Coordinator&)> work) {
    backends_.touchQueue.post(lifetime_, [this, work = std::move(work)] { work(*this); });
}

void Coordinator::apply(const Settings& settings) {
    auto fresh = std::make_shared<const Settings>(settings);
    bool externalChanged = false;
    {
        std::lock_guard guard(lock_);
        externalChanged = settings_->general.externalTrackpads != settings.general.externalTrackpads;
        settings_ = fresh;
    }
    runner_.showOtherHUD = settings.feel.showOtherHUD;
    runner_.showNowPlaying = settings.feel.showNowPlaying;
    // On the next turn of the main queue, never inside this call.
    const bool clipboardHistory = settings.general.clipboardHistory;
    onMain([clipboardHistory](Coordinator& c) { c.backends_.clipboard.setEnabled(clipboardHistory); });
    if (!settings.usesAppVolume()) {
        backends_.appVolume.resetAll();
    }
    updateCallOverlay();
    // Call detection may have just been switched on: the watcher primes without waiting for a change.
    if (micWatch_) {
        micWatch_->refresh();
    }
    if (settings.general.paused) {
        cancelGesture();
    }
    if (externalChanged) {
        startTouch();
    }
}

void Coordinator::startTouch() {
    const bool external = appliedSettings()->general.externalTrackpads;
    touch_.stop();
    backends_.touchQueue.sync([this] { gestures_.resetAll(true, GestureSession::Ending::cancelled); });
    touch_.start(external);
    touchStatus.set(touch_.status());

    const std::vector<TouchInput::Device> devices = touch_.runningDevices();
    trackpadCount.set(static_cast<int>(devices.size()));
    std::set<std::uint64_t> ids;
    for (const auto& device : devices) {
        ids.insert(device.deviceID);
    }
    haptics_.attach(ids);
    if (!devices.empty()) {
        const auto builtIn = std::find_if(devices.begin(), devices.end(), [](const auto& d) { return d.builtIn; });
        const TouchInput::Device& first = builtIn != devices.end() ? *builtIn : devices.front();
        livePublisher_.showSurface(first.widthMM, first.heightMM);
    }
    onTouch([ids](Coordinator& c) {
        c.gestures_.keepOnly(ids);
        c.livePublisher_.forgetSent();
    });
}

void Coordinator::ensureTap() {
    bool permitted = false;
    {
        std::lock_guard guard(lock_);
        permitted = permissionOK_;
    }
    const bool installed = permitted && arbiter_.install();
    {
        std::lock_guard guard(lock_);
        tapOK_ = installed;
    }
    if (tapInstalled.value() != installed) {
        tapInstalled.set(installed);
    }
    // A refused tap is tried again while the permission holds; without it there is nothing to try until
    // setPermission brings it back.
    tapRetry_.cancel();
    if (permitted && !installed) {
        tapRetry_ = backends_.main.postAfter(tapRetryInterval, lifetime_, [this] { ensureTap(); });
    }
}

void Coordinator::shutdown() {
    cancelGesture();
    arbiter_.uninstall();
    touch_.stop();
    haptics_.attach({});
    runner_.endTalkNow();
}

void Coordinator::debugBringForward(const std::string& path) {
    ActionRunner& runner = runner_;
    const auto app = runner.history().running(AppHistory::resolvedPath(path));
    const std::int64_t pid = app ? app->pid : 0;
    const int moves = runner.spaceSwitcher().movesToReach(pid);
    // A debug aid that cannot be written never disturbs the program.
    DebugFile::write("bring forward " + path + " pid " + std::to_string(pid) + " moves " + std::to_string(moves));
    runner.bringForward(path);
}

void Coordinator::setPermission(bool granted) {
    {
        std::lock_guard guard(lock_);
        permissionOK_ = granted;
    }
    if (!granted) {
        cancelGesture();
        arbiter_.uninstall();
    }
    ensureTap();
}

void Coordinator::setTutorialMode(bool on) {
    cancelGesture();
    std::lock_guard guard(lock_);
    tutorialMode_ = on;
}

void Coordinator::dismissCallPreset() {
    callOverlay_.dismiss();
    updateCallOverlay();
}

void Coordinator::micReport(const MicCallWatcher::Report& report) {
    if (micMuted.value() != report.muted) {
        micMuted.set(report.muted);
    }
    if (report.primed && inCall.value() != *report.primed) {
        inCall.set(*report.primed);
        updateCallOverlay();
    }
    if (report.transition) {
        inCall.set(*report.transition);
        callOverlay_.callChanged();
        if (*report.transition && appliedSettings()->call.muteOnStart) {
            runner_.muteForCall();
        }
        updateCallOverlay();
    }
}

void Coordinator::updateCallOverlay() {
    // Decided outside the lock: only this thread replaces the settings, so they cannot change meanwhile.
    CallOverlay::Decision decision = callOverlay_.decide(*appliedSettings(), inCall.value());
    const bool active = decision.active();
    {
        std::lock_guard guard(lock_);
        callOverlaySettings_ = std::move(decision.settings);
        callWatching_ = decision.watching;
    }
    if (callPresetActive.value() != active) {
        callPresetActive.set(active);
    }
}

void Coordinator::setLivePublishing(bool on) {
    onTouch([on](Coordinator& c) { c.livePublisher_.setEnabled(on); });
}

void Coordinator::cancelGesture() {
    onTouch([](Coordinator& c) { c.gestures_.resetAll(false, GestureSession::Ending::cancelled); });
}

void Coordinator::frontmostChanged(const std::optional<RunningApp>& app) {
    if (app && app->pid == backends_.ownPid) {
        return;
    }
    {
        std::lock_guard guard(lock_);
        frontApp_ = app ? std::make_shared<const RunningApp>(*app) : nullptr;
    }
    // Views follow the identifier and read the name beside it: the name goes first, and a focus change within the
    // same application publishes nothing.
    std::optional<std::string> name = app ? app->localizedName : std::nullopt;
    std::optional<std::string> bundleID = app ? app->bundleIdentifier : std::nullopt;
    if (name != frontmostName.value() || bundleID != frontmostBundleID.value()) {
        frontmostName.set(std::move(name));
        frontmostBundleID.set(std::move(bundleID));
    }
    onTouch([app](Coordinator& c) { c.gestures_.frontApplicationChanged(app); });
}

std::shared_ptr<const Settings> Coordinator::appliedSettings() {
    std::lock_guard guard(lock_);
    return settings_;
}

bool Coordinator::inTutorial() {
    std::lock_guard guard(lock_);
    return tutorialMode_;
}

GestureSession::Inputs Coordinator::frameInputs() {
    std::lock_guard guard(lock_);
    return GestureSession::Inputs{callOverlaySettings_ ? callOverlaySettings_ : settings_, permissionOK_ && tapOK_,
                                  frontApp_, tutorialMode_};
}

Layer Coordinator::currentLayer(std::uint64_t flags) {
    return GestureSession::layerFor(*appliedSettings(), flags);
}

void Coordinator::process(const std::vector<TouchPoint>& touches, double time, const TouchInput::Device& device) {
    const GestureEngine& engine = gestures_.process(touches, time, device);
    livePublisher_.frame(touches, time, engine, device);
}

} // namespace ferlune
