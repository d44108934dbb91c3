// The coordinator's life: its services and timers, settings, permission, the touch input and trackpad checks,
// and the front application.
#include "Coordinator.h"

#include "GestureCore/SettingsIO.h"
#include "Platform/Actions/AppHistory.h"
#include "Platform/Audio/AppVolume.h"
#include "Platform/Clipboard/ClipboardSwitch.h"
#include "Platform/Desktop/FrontApplication.h"
#include "Platform/Session/SessionEvents.h"
#include "Platform/Touch/InputDeviceMonitor.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace ferlune {

namespace {

// Two gestures belong to the same application when both have none or both have the same process.
bool sameApp(const RunningApp* a, const std::optional<RunningApp>& b) {
    if ((a != nullptr) != b.has_value()) {
        return false;
    }
    return a == nullptr || a->pid == b->pid;
}

} // namespace

struct Coordinator::Timer {
    double every;
    std::function<void(Coordinator&)> action;
    DelayedTask task;
};

Coordinator::Coordinator(Backends backends)
    : backends_(backends), touch_(backends.touchSource, backends.touchQueue, backends.main, backends.clock),
      arbiter_(backends.tap, backends.pointer, backends.main, backends.clock),
      haptics_(backends.actuators, backends.systemHaptics, backends.main), runner_(backends.runner),
      settings_(std::make_shared<const Settings>()), gestureSettings_(settings_),
      self_(std::make_shared<Coordinator*>(this)) {
    std::weak_ptr<Coordinator*> weak = self_;
    touch_.onFrame = [weak](const std::vector<TouchPoint>& touches, double time, const TouchInput::Device& device) {
        if (auto self = weak.lock()) {
            (*self)->process(touches, time, device);
        }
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
        std::weak_ptr<Coordinator*> weakSelf = self_;
        wakeRestart_ = backends_.main.after(wakeRestartDelay, [weakSelf] {
            if (auto self = weakSelf.lock()) {
                (*self)->startTouch();
            }
        });
    };
    backends_.session.onSessionInactive = [this] { cancelGesture(); };

    frontmostChanged(backends_.front.current());
    // Trackpads coming and going are announced; looking for them every few seconds is the fallback.
    const bool announced =
        backends_.touchMonitor.start([this] { onMain([](Coordinator& c) { c.checkForNewTrackpads(); }); });
    if (!announced) {
        schedule(trackpadCheckInterval, [](Coordinator& c) { c.checkForNewTrackpads(); });
    }

    micWatch_ = std::make_unique<MicCallWatcher>(
        backends_.runner.sound.audio, backends_.runner.queues.audio, backends_.main, backends_.clock,
        MicCallWatcher::Hooks{[this] {
                                  std::lock_guard guard(lock_);
                                  return callWatching_;
                              },
                              [this](bool muted) {
                                  if (runner_.onMicChange) {
                                      runner_.onMicChange(muted);
                                  }
                              },
                              [this](const MicCallWatcher::Report& report) { micReport(report); }});
    micWatch_->start(micCheckInterval);
}

Coordinator::~Coordinator() {
    // First: its thread posts to the main queue through this coordinator.
    backends_.touchMonitor.stop();
    frontSubscription_.reset();
    backends_.session.onWillSleep = nullptr;
    backends_.session.onDidWake = nullptr;
    backends_.session.onSessionInactive = nullptr;
    for (const auto& timer : timers_) {
        timer->task.cancel();
    }
    micWatch_.reset();
    wakeRestart_.cancel();
    tapRetry_.cancel();
    touch_.stop();
    // On the touch queue, so that no frame or watchdog firing is half-way through while the token goes.
    backends_.touchQueue.sync([this] {
        watchdog_.cancel();
        self_.reset();
    });
}

void Coordinator::onMain(std::function<void(Coordinator&)> work) {
    std::weak_ptr<Coordinator*> weak = self_;
    backends_.main.async([weak, work = std::move(work)] {
        if (auto self = weak.lock()) {
            work(**self);
        }
    });
}

void Coordinator::onTouch(std::function<void(Coordinator&)> work) {
    std::weak_ptr<Coordinator*> weak = self_;
    backends_.touchQueue.async([weak, work = std::move(work)] {
        if (auto self = weak.lock()) {
            work(**self);
        }
    });
}

void Coordinator::schedule(double every, std::function<void(Coordinator&)> action) {
    timers_.push_back(std::make_unique<Timer>(Timer{every, std::move(action), {}}));
    arm(*timers_.back());
}

void Coordinator::arm(Timer& timer) {
    std::weak_ptr<Coordinator*> weak = self_;
    timer.task = backends_.main.after(timer.every, [weak, &timer] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        Coordinator& c = **self;
        c.arm(timer);
        timer.action(c);
    });
}

// MARK: settings and life cycle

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
        backends_.runner.sound.appVolume.resetAll();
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
    bool external = true;
    {
        std::lock_guard guard(lock_);
        external = settings_->general.externalTrackpads;
    }
    touch_.stop();
    backends_.touchQueue.sync([this] { resetAllEngines(true, Ending::cancelled); });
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
        LiveSnapshot snapshot = live.value();
        snapshot.width = first.widthMM;
        snapshot.height = first.heightMM;
        live.set(std::move(snapshot));
    }
    onTouch([ids](Coordinator& c) {
        std::erase_if(c.engines_, [&](const auto& e) { return !ids.contains(e.first); });
        std::erase_if(c.contexts_, [&](const auto& e) { return !ids.contains(e.first); });
        c.lastLiveSent_.reset();
    });
}

void Coordinator::checkForNewTrackpads() {
    bool external = true;
    {
        std::lock_guard guard(lock_);
        external = settings_->general.externalTrackpads;
    }
    const std::set<TouchInput::DeviceKey> connected = touch_.connectedKeys(external);
    // Only a real change of the connected set restarts input: a trackpad that cannot be opened, or that was
    // stopped for sending nonsense, stays connected without running, and restarting for it would repeat forever.
    const bool changed = connected != lastConnected_;
    lastConnected_ = connected;
    if (changed && connected != touch_.runningKeys()) {
        startTouch();
    }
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
        std::weak_ptr<Coordinator*> weak = self_;
        tapRetry_ = backends_.main.after(tapRetryInterval, [weak] {
            if (auto self = weak.lock()) {
                (**self).ensureTap();
            }
        });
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
    const std::string line =
        "bring forward " + path + " pid " + std::to_string(pid) + " moves " + std::to_string(moves) + "\n";
    try {
        // Through a private temporary file and a rename: the shared temporary folder may hold anything under
        // the file's name, a link elsewhere included.
        SettingsIO::writeAtomically(std::filesystem::temp_directory_path() / debugFileName, line);
    } catch (const std::exception&) {
        // A debug aid never disturbs the program.
    }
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
    callPresetDismissed_ = true;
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
        // A dismissal lasts for one call.
        callPresetDismissed_ = false;
        bool muteOnStart = false;
        {
            std::lock_guard guard(lock_);
            muteOnStart = settings_->call.muteOnStart;
        }
        if (*report.transition && muteOnStart) {
            runner_.muteForCall();
        }
        updateCallOverlay();
    }
}

void Coordinator::updateCallOverlay() {
    bool overlay = false;
    {
        std::lock_guard guard(lock_);
        const CallSettings& call = settings_->call;
        overlay = inCall.value() && call.autoPreset && !callPresetDismissed_ &&
                  settings_->presetSlots(call.presetID).has_value();
        callOverlay_ = overlay;
        callOverlaySettings_ = overlay ? std::make_shared<const Settings>(settings_->overlayingCallPreset()) : nullptr;
        callWatching_ = call.autoPreset || call.muteOnStart || call.badge == MicBadgeMode::inCalls;
    }
    if (callPresetActive.value() != overlay) {
        callPresetActive.set(overlay);
    }
}

void Coordinator::setLivePublishing(bool on) {
    onTouch([on](Coordinator& c) { c.livePublishingEnabled_ = on; });
}

void Coordinator::cancelGesture() {
    onTouch([](Coordinator& c) { c.resetAllEngines(false, Ending::cancelled); });
}

void Coordinator::frontmostChanged(const std::optional<RunningApp>& app) {
    if (app && app->pid == backends_.ownPid) {
        return;
    }
    {
        std::lock_guard guard(lock_);
        frontApp_ = app ? std::make_shared<const RunningApp>(*app) : nullptr;
    }
    frontmostName.set(app ? app->localizedName : std::nullopt);
    frontmostBundleID.set(app ? app->bundleIdentifier : std::nullopt);
    onTouch([app](Coordinator& c) {
        if (c.anyEngineBusy() && !sameApp(c.gestureApp_.get(), app)) {
            c.resetAllEngines(false, Ending::cancelled);
        }
    });
}

} // namespace ferlune
