// The frame pipeline first (blocking rules, the layer, the engine context, the gesture snapshot), then what the
// engines' events do, the resets and the watchdog.
#include "GestureSession.h"

#include "GestureCore/EngineContextBuilder.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Haptics/Haptics.h"
#include "Platform/Keys/InputState.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Pointer/EventArbiter.h"

#include <algorithm>
#include <utility>

namespace ferlune {

namespace {

std::optional<RunningApp> copyOf(const std::shared_ptr<const RunningApp>& app) {
    return app ? std::optional<RunningApp>(*app) : std::nullopt;
}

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
bool sameApp(const RunningApp* a, const std::optional<RunningApp>& b) {
    if ((a != nullptr) != b.has_value()) {
        return false;
    }
    return a == nullptr || a->pid == b->pid;
}

} // namespace

GestureSession::GestureSession(Backends backends, Reads reads)
    : backends_(backends), reads_(std::move(reads)), gestureSettings_(std::make_shared<const Settings>()) {}

GestureSession::~GestureSession() {
    // On the touch queue, so that no watchdog firing is half-way through while the token goes.
    backends_.touchQueue.sync([this] {
        watchdog_.cancel();
        lifetime_.end();
    });
}

void GestureSession::onMain(std::function<void(GestureSession&)> work) {
    backends_.main.post(lifetime_, [this, work = std::move(work)] { work(*this); });
}

void GestureSession::onRunner(std::function<void(GestureSession&)> work) {
    runnerWorkQueued_.fetch_add(1, std::memory_order_relaxed);
    backends_.main.post(lifetime_, [this, work = std::move(work)] {
        work(*this);
        // Whatever the runner queued elsewhere is in its queue by now: a level step may follow it there directly.
        runnerWorkQueued_.fetch_sub(1, std::memory_order_release);
    });
}

Layer GestureSession::layerFor(const Settings& settings, std::uint64_t flags) {
    if (!settings.general.modifierLayers) {
        return Layer::base;
    }
    if ((flags & maskOf(settings.general.layerKey1)) != 0) {
        return Layer::command;
    }
    if ((flags & maskOf(settings.general.layerKey2)) != 0) {
        return Layer::control;
    }
    return Layer::base;
}

Layer GestureSession::currentLayer(const Settings& settings) {
    // The keys held are asked for only while layers are on.
    if (!settings.general.modifierLayers) {
        return Layer::base;
    }
    return layerFor(settings, backends_.input.modifierFlags());
}

bool GestureSession::isBlocked(const std::vector<TouchPoint>& touches, const Inputs& inputs, std::uint64_t deviceID) {
    if (!inputs.permitted) {
        return true;
    }
    const Settings& settings = *inputs.settings;
    if (!inputs.tutorialMode) {
        if (settings.general.paused) {
            return true;
        }
        const RunningApp* frontApp = inputs.frontApp.get();
        if (frontApp != nullptr && frontApp->bundleIdentifier) {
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

Point GestureSession::pointerNow() {
    return backends_.input.pointerLocation().value_or(Point{0, 0});
}

EngineContext& GestureSession::contextFor(const Inputs& inputs, Layer layer, const TouchInput::Device& device) {
    ContextCache& cache = contexts_[device.deviceID];
    // The settings and the front application are replaced whenever they change, so the same objects mean the same
    // values; the context's settings part is built anew only when one of these differs from the last build.
    if (cache.settings && cache.settings == inputs.settings && cache.frontApp == inputs.frontApp &&
        cache.layer == layer && cache.width == device.widthMM && cache.height == device.heightMM &&
        cache.tutorialMode == inputs.tutorialMode) {
        return cache.context;
    }
    EngineContextInputs contextInputs;
    if (inputs.frontApp && !inputs.tutorialMode) {
        contextInputs.bundleID = inputs.frontApp->bundleIdentifier;
    }
    contextInputs.layer = layer;
    contextInputs.width = device.widthMM;
    contextInputs.height = device.heightMM;
    contextInputs.facilities = backends_.facilities;
    contextInputs.tutorialMode = inputs.tutorialMode;
    cache = ContextCache{inputs.settings,
                         inputs.frontApp,
                         layer,
                         device.widthMM,
                         device.heightMM,
                         inputs.tutorialMode,
                         buildEngineContext(*inputs.settings, contextInputs)};
    ++contextBuilds_;
    return cache.context;
}

const GestureEngine& GestureSession::process(const std::vector<TouchPoint>& touches, double time,
                                             const TouchInput::Device& device) {
    if (lastEngine_ == nullptr || device.deviceID != lastDevice_) {
        lastDevice_ = device.deviceID;
        lastEngine_ = &engines_[device.deviceID];
        lastTime_ = &lastFrameTime_[device.deviceID];
        lastContext_ = &contexts_[device.deviceID];
    }
    *lastTime_ = time;
    GestureEngine& engine = *lastEngine_;

    // A touch that the engine ignores until every finger lifts can neither start nor change a gesture: such a frame
    // (a finger resting or moving the pointer in the middle) needs no settings, keys or pointer state.
    if (!touches.empty() && std::holds_alternative<GestureEngine::IgnoredUntilLift>(engine.phase()) &&
        !engine.isBusy()) {
        if (lastContext_->settings) {
            const EngineContext& context = lastContext_->context;
            static_cast<void>(engine.process(touches, time, context));
            const std::optional<double> deadline = engine.clickHoldDeadline(time, context.feel.doubleTapMS / 1000);
            if (backends_.touchCopy != nullptr) {
                backends_.touchCopy->follow(device.ref, {}, deadline);
            }
            if (device.deviceID == gestureDevice_) {
                publishHold(deadline);
            }
            return engine;
        }
    }

    const Inputs inputs = reads_.inputs();
    const Settings& settings = *inputs.settings;

    // Only a touch landing on an idle engine asks whether it is blocked, and the guards ask the desktop.
    const bool landing = !touches.empty() && std::holds_alternative<GestureEngine::Idle>(engine.phase());
    const bool blocked = landing && isBlocked(touches, inputs, device.deviceID);
    const Layer layer = inputs.tutorialMode ? Layer::base : currentLayer(settings);
    EngineContext& context = contextFor(inputs, layer, device);
    context.blocked = blocked;

    const EngineEvents events = engine.process(touches, time, context);

    for (const EngineEvent& event : events) {
        if (event.kind != EngineEvent::Kind::edgeCandidate && event.kind != EngineEvent::Kind::cornerTouch) {
            continue;
        }
        gestureApp_ = inputs.tutorialMode ? nullptr : inputs.frontApp;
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
    if (engine.isBusy()) {
        followWithWatchdog();
    }

    const std::optional<double> deadline = engine.clickHoldDeadline(time, settings.feel.doubleTapMS / 1000);
    if (backends_.touchCopy != nullptr) {
        backends_.touchCopy->follow(device.ref, {events.begin(), events.size()}, deadline);
    }
    if (device.deviceID == gestureDevice_) {
        publishHold(deadline);
    }
    return engine;
}

void GestureSession::finish(const EngineEvents& events, Ending ending) {
    if (events.empty()) {
        return;
    }
    const std::shared_ptr<const Settings> settings = gestureSettings_;
    // Shared, not copied: most events need only its id, and the work they queue copies it where it runs.
    const std::shared_ptr<const RunningApp> app = gestureApp_;
    std::optional<std::string_view> bundleID;
    if (app && app->bundleIdentifier) {
        bundleID = *app->bundleIdentifier;
    }
    const Layer layer = gestureLayer_;
    const std::uint64_t device = gestureDevice_;
    const Point anchor = anchor_;
    const bool tutorial = reads_.tutorialMode();
    const HapticLevel level = settings->feel.haptics;
    auto tick = [&] { backends_.haptics.tick(level, device); };

    for (const EngineEvent& event : events) {
        switch (event.kind) {
        case EngineEvent::Kind::edgeCandidate:
            onMain([anchor](GestureSession& s) { s.backends_.arbiter.cursor().pin(anchor); });
            break;
        case EngineEvent::Kind::edgeBegan:
            onMain([](GestureSession& s) { s.backends_.arbiter.cursor().hideCursor(); });
            break;
        case EngineEvent::Kind::edgeStep: {
            const Edge edge = event.edge;
            ActionConfig config = settings->action(slotFor(edge), bundleID, layer);
            int direction = event.delta;
            if (config.inverted) {
                direction = -direction;
            }
            if (facts(config.kind).reversedOnSideEdges && isVertical(edge)) {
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
            if (tutorial) {
                onMain([edge, fine](GestureSession& s) {
                    s.backends_.tutorialEvents.set(TutorialEvent{TutorialEvent::Step{edge, fine}});
                });
            } else if (isLevel(config.kind) && runnerWorkQueued_.load(std::memory_order_acquire) == 0) {
                // Straight to the level's own queue: the main thread only shows the result. Behind runner work
                // still waiting on the main queue (a mute, an earlier step) it takes the main queue too, so that it
                // never overtakes it.
                // Only the application's own volume needs to know the application: the other levels' steps,
                // sent from this thread, spare the copy.
                backends_.runner.stepLevel(
                    config.kind,
                    {direction > 0, fine, config.kind == ActionKind::appVolume ? copyOf(app) : std::nullopt});
            } else {
                onRunner([config = std::move(config), direction, fine, app](GestureSession& s) {
                    s.backends_.runner.step(config, direction, fine, copyOf(app));
                });
            }
            // After the step is on its way: the tick is felt with it either way, and a volume step sent from
            // this thread leaves sooner.
            tick();
            break;
        }
        case EngineEvent::Kind::edgeEnded:
            fineCounter_ = 0;
            onRunner([tutorial, ending](GestureSession& s) {
                s.backends_.arbiter.cursor().unpin(false);
                if (ending == Ending::cancelled) {
                    s.backends_.runner.edgeCancelled();
                } else if (!tutorial) {
                    s.backends_.runner.edgeFinished();
                }
            });
            break;
        case EngineEvent::Kind::edgeCancelled:
            onRunner([](GestureSession& s) {
                s.backends_.arbiter.cursor().unpin(true);
                s.backends_.runner.edgeCancelled();
            });
            break;
        case EngineEvent::Kind::cornerTouch:
            break;
        case EngineEvent::Kind::cornerDoubleTap: {
            lastHoldDeadline_.reset();
            const Corner corner = event.corner;
            ActionConfig config = settings->action(slotFor(corner), bundleID);
            tick();
            onRunner([tutorial, corner, config = std::move(config), app](GestureSession& s) {
                s.backends_.arbiter.doubleTapFired();
                if (tutorial) {
                    s.backends_.tutorialEvents.set(TutorialEvent{TutorialEvent::DoubleTap{corner}});
                } else {
                    s.backends_.runner.fire(config, copyOf(app));
                }
            });
            break;
        }
        case EngineEvent::Kind::cornerHoldBegan:
            tick();
            onRunner([tutorial](GestureSession& s) {
                s.backends_.arbiter.cursor().pin(s.pointerNow());
                if (!tutorial) {
                    s.backends_.runner.talk(true);
                }
            });
            break;
        case EngineEvent::Kind::cornerHoldEnded:
            tick();
            onRunner([](GestureSession& s) {
                s.backends_.arbiter.cursor().unpin(false);
                s.backends_.runner.talk(false);
            });
            break;
        case EngineEvent::Kind::edgeFlick: {
            // Flicks have no layers and no application profiles.
            ActionConfig config = settings->flicks.get(event.edge).value_or(ActionConfig::none());
            tick();
            onRunner([tutorial, config = std::move(config), app](GestureSession& s) {
                s.backends_.arbiter.cursor().unpin(false);
                if (!tutorial) {
                    s.backends_.runner.fire(config, copyOf(app));
                }
            });
            break;
        }
        }
    }
}

void GestureSession::publishHold(std::optional<double> deadline) {
    if (deadline == lastHoldDeadline_) {
        return;
    }
    lastHoldDeadline_ = deadline;
    onMain([deadline](GestureSession& s) { s.backends_.arbiter.setHold(deadline); });
}

void GestureSession::resetAll(bool fingersLifted, Ending ending) {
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
    if (backends_.touchCopy != nullptr) {
        backends_.touchCopy->releaseEverything();
    }
    onMain([](GestureSession& s) { s.backends_.arbiter.releaseEverything(); });
    if (!anyEngineBusy()) {
        watchdog_.cancel();
    }
}

void GestureSession::frontApplicationChanged(const std::optional<RunningApp>& app) {
    if (anyEngineBusy() && !sameApp(gestureApp_.get(), app)) {
        resetAll(false, Ending::cancelled);
    }
}

void GestureSession::keepOnly(const std::set<std::uint64_t>& running) {
    std::erase_if(engines_, [&](const auto& e) { return !running.contains(e.first); });
    std::erase_if(contexts_, [&](const auto& e) { return !running.contains(e.first); });
    lastEngine_ = nullptr;
    lastTime_ = nullptr;
    lastContext_ = nullptr;
}

void GestureSession::followWithWatchdog() {
    // A handle that ran or was cancelled counts as cancelled: the watchdog is armed exactly while it does not.
    if (!watchdog_.isCancelled()) {
        return;
    }
    watchdog_ = backends_.touchQueue.postAfter(watchdogInterval, lifetime_, [this] {
        watchdogFired();
        // It keeps looking only while some engine still follows a finger; the next gesture arms it again.
        if (anyEngineBusy()) {
            followWithWatchdog();
        }
    });
}

bool GestureSession::anyEngineBusy() const {
    return std::any_of(engines_.begin(), engines_.end(), [](const auto& e) { return e.second.isBusy(); });
}

void GestureSession::watchdogFired() {
    const double window = reads_.doubleTapWindow();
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
            onMain([](GestureSession& s) { s.backends_.arbiter.setHold(std::nullopt); });
        }
        if (backends_.touchCopy != nullptr) {
            backends_.touchCopy->releaseEverything();
        }
        onMain([](GestureSession& s) { s.backends_.arbiter.releaseEverything(); });
    }
}

} // namespace ferlune
