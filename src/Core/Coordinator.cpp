// The coordinator's life: its services and timers, settings, permission, the touch input and trackpad checks,
// and the front application.
#include "Coordinator.h"

#include "Platform/Actions/CommandActions.h"
#include "Platform/Audio/AppVolume.h"
#include "Platform/Clipboard/ClipboardSwitch.h"
#include "Platform/Desktop/FrontApplication.h"
#include "Platform/Session/SessionEvents.h"

#include <algorithm>

namespace ferlune {

namespace {

// Two gestures belong to the same application when both have none or both have the same process.
bool sameApp(const std::optional<RunningApp>& a, const std::optional<RunningApp>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || a->pid == b->pid;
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
    arbiter_.onClickDuringSlide = [this] { cancelGesture(); };
    runner_.onMicChange = [this](bool muted) { micMuted.set(muted); };
    runner_.onTalkChange = [this](bool open) { talking.set(open); };

    backends_.front.onChange = [this](const std::optional<RunningApp>& app) { frontmostChanged(app); };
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
    scheduleWatchdog();
    schedule(tapRetryInterval, [](Coordinator& c) {
        if (!c.tapInstalled.value()) {
            c.ensureTap();
        }
    });
    schedule(trackpadCheckInterval, [](Coordinator& c) { c.checkForNewTrackpads(); });
}

Coordinator::~Coordinator() {
    backends_.front.onChange = nullptr;
    backends_.session.onWillSleep = nullptr;
    backends_.session.onDidWake = nullptr;
    backends_.session.onSessionInactive = nullptr;
    for (const auto& timer : timers_) {
        timer->task.cancel();
    }
    wakeRestart_.cancel();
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
        backends_.runner.appVolume.resetAll();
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
    onTouch(
        [ids](Coordinator& c) { std::erase_if(c.engines_, [&](const auto& e) { return !ids.contains(e.first); }); });
}

void Coordinator::checkForNewTrackpads() {
    bool external = true;
    {
        std::lock_guard guard(lock_);
        external = settings_->general.externalTrackpads;
    }
    const std::set<std::uint64_t> connected = touch_.connectedIDs(external);
    // Only a real change of the connected set restarts input: a trackpad that cannot be opened, or that was
    // stopped for sending nonsense, stays connected without running, and restarting for it would repeat forever.
    const bool changed = connected != lastConnected_;
    lastConnected_ = connected;
    if (changed && connected != touch_.runningIDs()) {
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
}

void Coordinator::shutdown() {
    cancelGesture();
    arbiter_.uninstall();
    touch_.stop();
    haptics_.attach({});
    backends_.runner.commands.endTalk();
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

void Coordinator::setCallOverlay(std::optional<Settings> overlay) {
    std::shared_ptr<const Settings> settings;
    if (overlay) {
        settings = std::make_shared<const Settings>(std::move(*overlay));
    }
    std::lock_guard guard(lock_);
    callOverlay_ = settings != nullptr;
    callOverlaySettings_ = std::move(settings);
}

void Coordinator::updateCallOverlay() {
    std::optional<Settings> overlay;
    {
        std::lock_guard guard(lock_);
        if (settings_ && inCall.value() && settings_->call.autoPreset && !callPresetDismissed &&
            settings_->presetSlots(settings_->call.presetID)) {
            overlay = settings_->overlayingCallPreset();
        }
    }
    const bool active = overlay.has_value();
    setCallOverlay(std::move(overlay));
    if (callPresetActive.value() != active) {
        callPresetActive.set(active);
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
        frontApp_ = app;
    }
    frontmostName.set(app ? app->localizedName : std::nullopt);
    frontmostBundleID.set(app ? app->bundleIdentifier : std::nullopt);
    onTouch([app](Coordinator& c) {
        const bool busy =
            std::any_of(c.engines_.begin(), c.engines_.end(), [](const auto& e) { return e.second.isBusy(); });
        if (busy && !sameApp(c.gestureApp_, app)) {
            c.resetAllEngines(false, Ending::cancelled);
        }
    });
}

} // namespace ferlune
