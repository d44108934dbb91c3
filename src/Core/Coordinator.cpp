#include "Coordinator.h"

#include "GestureCore/EngineContextBuilder.h"
#include "Platform/Actions/CommandActions.h"
#include "Platform/Audio/AppVolume.h"
#include "Platform/Clipboard/ClipboardSwitch.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Desktop/FrontApplication.h"
#include "Platform/Keys/InputState.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Lights/KeyboardBacklight.h"
#include "Platform/Session/SessionEvents.h"

#include <algorithm>

namespace ferlune {

namespace {

std::uint64_t maskOf(ModifierKey key) {
    switch (key) {
    case ModifierKey::command:
        return ModifierFlags::command;
    case ModifierKey::control:
        return ModifierFlags::control;
    case ModifierKey::option:
        return ModifierFlags::option;
    case ModifierKey::shift:
        return ModifierFlags::shift;
    case ModifierKey::function:
        return ModifierFlags::function;
    }
    return 0;
}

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

// MARK: frames

Coordinator::Guarded Coordinator::copyGuarded() {
    std::lock_guard guard(lock_);
    return Guarded{callOverlay_ && callOverlaySettings_ ? callOverlaySettings_ : settings_, permissionOK_ && tapOK_,
                   frontApp_, tutorialMode_};
}

Layer Coordinator::currentLayer(const Settings& settings) {
    if (!settings.general.modifierLayers) {
        return Layer::base;
    }
    const std::uint64_t flags = backends_.input.modifierFlags();
    if ((flags & maskOf(settings.general.layerKey1)) != 0) {
        return Layer::command;
    }
    if ((flags & maskOf(settings.general.layerKey2)) != 0) {
        return Layer::control;
    }
    return Layer::base;
}

bool Coordinator::isBlocked(const std::vector<TouchPoint>& touches, const Settings& settings,
                            const std::optional<RunningApp>& frontApp, bool permitted, bool tutorialMode,
                            std::uint64_t deviceID) {
    if (!permitted) {
        return true;
    }
    if (!tutorialMode) {
        if (settings.general.paused) {
            return true;
        }
        if (frontApp && frontApp->bundleIdentifier) {
            const auto& paused = settings.general.pausedApps;
            if (std::find(paused.begin(), paused.end(), *frontApp->bundleIdentifier) != paused.end()) {
                return true;
            }
        }
    }
    if (!touches.empty()) {
        if (settings.general.typingGuard && backends_.input.secondsSinceLastKeyDown() < typingGuardSeconds) {
            return true;
        }
        if (settings.general.ignoreWhileClickHeld && backends_.input.mouseButtonsHeld()) {
            return true;
        }
    }
    return std::any_of(engines_.begin(), engines_.end(),
                       [deviceID](const auto& e) { return e.first != deviceID && e.second.isBusy(); });
}

Point Coordinator::pointerNow() {
    return backends_.input.pointerLocation().value_or(Point{0, 0});
}

void Coordinator::process(const std::vector<TouchPoint>& touches, double time, const TouchInput::Device& device) {
    lastFrameTime_[device.deviceID] = time;
    const Guarded inputs = copyGuarded();
    const Settings& settings = *inputs.settings;

    std::optional<std::string> bundleID;
    if (inputs.frontApp && !inputs.tutorialMode) {
        bundleID = inputs.frontApp->bundleIdentifier;
    }
    const bool blocked =
        isBlocked(touches, settings, inputs.frontApp, inputs.permitted, inputs.tutorialMode, device.deviceID);
    const Layer layer = inputs.tutorialMode ? Layer::base : currentLayer(settings);

    EngineContextInputs contextInputs;
    contextInputs.bundleID = std::move(bundleID);
    contextInputs.layer = layer;
    contextInputs.width = device.widthMM;
    contextInputs.height = device.heightMM;
    contextInputs.keyboardBacklightUsable = backends_.runner.keyboardLight.isUsable();
    contextInputs.tutorialMode = inputs.tutorialMode;
    contextInputs.blocked = blocked;
    const EngineContext context = buildEngineContext(settings, contextInputs);

    GestureEngine& engine = engines_[device.deviceID];
    const EngineEvents events = engine.process(touches, time, context);

    for (const EngineEvent& event : events) {
        if (event.kind != EngineEvent::Kind::edgeCandidate && event.kind != EngineEvent::Kind::cornerTouch) {
            continue;
        }
        gestureApp_ = inputs.tutorialMode ? std::nullopt : inputs.frontApp;
        gestureSettings_ = inputs.settings;
        gestureLayer_ = layer;
        gestureStart_ = time;
        gestureDevice_ = device.deviceID;
        if (event.kind == EngineEvent::Kind::edgeCandidate) {
            anchor_ = pointerNow();
        }
    }

    // A layer key pressed just after the finger landed still counts, once, and for this frame's events already.
    if (device.deviceID == gestureDevice_ && engine.isBusy() && gestureLayer_ == Layer::base && layer != Layer::base &&
        !inputs.tutorialMode && time - gestureStart_ <= lateLayerWindow) {
        gestureLayer_ = layer;
        fineCounter_ = 0;
    }

    finish(events, Ending::natural);

    if (device.deviceID == gestureDevice_) {
        publishHold(engine.clickHoldDeadline(time, settings.feel.doubleTapMS / 1000));
    }

    if (livePublishingEnabled_ && (time - lastLivePublish_ > livePublishInterval || touches.empty())) {
        lastLivePublish_ = time;
        LiveSnapshot snapshot{touches,
                              engine.note(),
                              device.widthMM,
                              device.heightMM,
                              engine.isSliding() ? engine.currentEdge() : std::nullopt,
                              !device.builtIn};
        onMain([snapshot = std::move(snapshot)](Coordinator& c) {
            if (c.live.value() != snapshot) {
                c.live.set(snapshot);
            }
        });
    }
}

// MARK: dispatch

void Coordinator::finish(const EngineEvents& events, Ending ending) {
    if (events.empty()) {
        return;
    }
    const std::shared_ptr<const Settings> settings = gestureSettings_;
    const std::optional<RunningApp> app = gestureApp_;
    std::optional<std::string_view> bundleID;
    if (app && app->bundleIdentifier) {
        bundleID = *app->bundleIdentifier;
    }
    const Layer layer = gestureLayer_;
    const std::uint64_t device = gestureDevice_;
    const Point anchor = anchor_;
    bool tutorial = false;
    {
        std::lock_guard guard(lock_);
        tutorial = tutorialMode_;
    }
    const HapticLevel level = settings->feel.haptics;
    auto tick = [&] { haptics_.tick(level, device); };

    for (const EngineEvent& event : events) {
        switch (event.kind) {
        case EngineEvent::Kind::edgeCandidate:
            onMain([anchor](Coordinator& c) { c.arbiter_.cursor().pin(anchor); });
            break;
        case EngineEvent::Kind::edgeBegan:
            onMain([](Coordinator& c) { c.arbiter_.cursor().hideCursor(); });
            break;
        case EngineEvent::Kind::edgeStep: {
            const Edge edge = event.edge;
            ActionConfig config = settings->action(slotFor(edge), bundleID, layer);
            int direction = event.delta;
            if (config.inverted) {
                direction = -direction;
            }
            // On the side edges these two step the other way round from every other kind.
            if ((config.kind == ActionKind::appSwitcher || config.kind == ActionKind::clipboard) && isVertical(edge)) {
                direction = -direction;
            }
            const bool fine = settings->general.optionForFineSteps() &&
                              (backends_.input.modifierFlags() & ModifierFlags::option) != 0;
            if (fine && !isLevel(config.kind)) {
                ++fineCounter_;
                if (fineCounter_ % fineStepDivisor != 0) {
                    break;
                }
            }
            tick();
            if (tutorial) {
                onMain([edge, fine](Coordinator& c) {
                    c.tutorialEvents.set(TutorialEvent{TutorialEvent::Step{edge, fine}});
                });
            } else {
                onMain([config = std::move(config), direction, fine, app](Coordinator& c) {
                    c.runner_.step(config, direction, fine, app);
                });
            }
            break;
        }
        case EngineEvent::Kind::edgeEnded:
            fineCounter_ = 0;
            onMain([tutorial, ending](Coordinator& c) {
                c.arbiter_.cursor().unpin(false);
                if (ending == Ending::cancelled) {
                    c.runner_.edgeCancelled();
                } else if (!tutorial) {
                    c.runner_.edgeFinished();
                }
            });
            break;
        case EngineEvent::Kind::edgeCancelled:
            onMain([](Coordinator& c) {
                c.arbiter_.cursor().unpin(true);
                c.runner_.edgeCancelled();
            });
            break;
        case EngineEvent::Kind::cornerTouch:
            break;
        case EngineEvent::Kind::cornerDoubleTap: {
            lastHoldDeadline_.reset();
            const Corner corner = event.corner;
            ActionConfig config = settings->action(slotFor(corner), bundleID);
            tick();
            onMain([tutorial, corner, config = std::move(config), app](Coordinator& c) {
                c.arbiter_.doubleTapFired();
                if (tutorial) {
                    c.tutorialEvents.set(TutorialEvent{TutorialEvent::DoubleTap{corner}});
                } else {
                    c.runner_.fire(config, app);
                }
            });
            break;
        }
        case EngineEvent::Kind::cornerHoldBegan:
            tick();
            onMain([tutorial](Coordinator& c) {
                c.arbiter_.cursor().pin(c.pointerNow());
                if (!tutorial) {
                    c.runner_.talk(true);
                }
            });
            break;
        case EngineEvent::Kind::cornerHoldEnded:
            tick();
            onMain([](Coordinator& c) {
                c.arbiter_.cursor().unpin(false);
                c.runner_.talk(false);
            });
            break;
        case EngineEvent::Kind::edgeFlick: {
            // Flicks have no layers and no application profiles.
            ActionConfig config = settings->flicks.get(event.edge).value_or(ActionConfig::none());
            tick();
            onMain([tutorial, config = std::move(config), app](Coordinator& c) {
                c.arbiter_.cursor().unpin(false);
                if (!tutorial) {
                    c.runner_.fire(config, app);
                }
            });
            break;
        }
        }
    }
}

void Coordinator::publishHold(std::optional<double> deadline) {
    if (deadline == lastHoldDeadline_) {
        return;
    }
    lastHoldDeadline_ = deadline;
    onMain([deadline](Coordinator& c) { c.arbiter_.setHold(deadline); });
}

void Coordinator::resetAllEngines(bool fingersLifted, Ending ending) {
    for (auto& [id, engine] : engines_) {
        EngineEvents events;
        if (fingersLifted) {
            events = engine.reset(true);
        } else if (std::holds_alternative<GestureEngine::IgnoredUntilLift>(engine.phase())) {
            // Already waiting for the lift; resetting changes nothing.
            continue;
        } else if (std::holds_alternative<GestureEngine::Idle>(engine.phase())) {
            // Only a first tap waits here and no finger is down: an idle trackpad sends no empty frame, so
            // ignoring until a lift would swallow the next touch. The tap is dropped instead.
            events = engine.reset(true);
        } else {
            events = engine.reset(false);
        }
        if (id == gestureDevice_) {
            finish(events, ending);
        }
    }
    publishHold(std::nullopt);
    onMain([](Coordinator& c) { c.arbiter_.releaseEverything(); });
}

void Coordinator::scheduleWatchdog() {
    std::weak_ptr<Coordinator*> weak = self_;
    watchdog_ = backends_.touchQueue.after(watchdogInterval, [weak] {
        if (auto self = weak.lock()) {
            (*self)->watchdogFired();
            (*self)->scheduleWatchdog();
        }
    });
}

void Coordinator::watchdogFired() {
    double window = 0;
    {
        std::lock_guard guard(lock_);
        window = settings_->feel.doubleTapMS / 1000;
    }
    const double now = backends_.clock.now();
    const double timeout = std::max(watchdogMinimumTimeout, window + watchdogGrace);
    for (auto& [id, engine] : engines_) {
        if (!engine.isBusy()) {
            continue;
        }
        const auto last = lastFrameTime_.find(id);
        const double age = last != lastFrameTime_.end() ? now - last->second : 0;
        if (age <= timeout) {
            continue;
        }
        const EngineEvents events = engine.reset(true);
        if (id != gestureDevice_) {
            continue;
        }
        finish(events, Ending::natural);
        if (lastHoldDeadline_) {
            lastHoldDeadline_.reset();
            onMain([](Coordinator& c) { c.arbiter_.setHold(std::nullopt); });
        }
        onMain([](Coordinator& c) { c.arbiter_.releaseEverything(); });
    }
}

} // namespace ferlune
