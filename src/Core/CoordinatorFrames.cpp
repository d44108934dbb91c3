// The frame pipeline: each frame of the touch queue through the gesture engines, with the blocking rules, the
// layer and the live snapshot.
#include "Coordinator.h"

#include "GestureCore/EngineContextBuilder.h"
#include "Platform/Desktop/FrontApplication.h"
#include "Platform/Keys/InputState.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Lights/KeyboardBacklight.h"

#include <algorithm>

namespace ferlune {

namespace {

// An unlisted key value maps to 0, which never matches any flag, so that layer key never selects a
// layer.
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

} // namespace

// Takes one consistent snapshot under lock_. While the call overlay is on and has its own
// settings, those replace settings_. The permitted flag needs both permissionOK_ and tapOK_.
Coordinator::Guarded Coordinator::copyGuarded() {
    std::lock_guard guard(lock_);
    return Guarded{callOverlay_ && callOverlaySettings_ ? callOverlaySettings_ : settings_, permissionOK_ && tapOK_,
                   frontApp_, tutorialMode_};
}

namespace {

// Key 1 is tested first, so holding both layer keys gives Layer::command.
Layer layerFor(const Settings& settings, std::uint64_t flags) {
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

} // namespace

Layer Coordinator::currentLayer(const Settings& settings) {
    if (!settings.general.modifierLayers) {
        return Layer::base;
    }
    return layerFor(settings, backends_.input.modifierFlags());
}

// This overload reads settings_ itself under lock_ and never uses the call overlay settings.
Layer Coordinator::currentLayer(std::uint64_t flags) {
    std::shared_ptr<const Settings> settings;
    {
        std::lock_guard guard(lock_);
        settings = settings_;
    }
    return layerFor(*settings, flags);
}

// The order matters. Missing permission blocks even the tutorial. Pause and paused applications
// are skipped in tutorial mode. The typing and held-click guards apply only to frames with
// touches. Last, a busy engine on another device blocks, so only one device drives a gesture at a
// time.
bool Coordinator::isBlocked(const std::vector<TouchPoint>& touches, const Settings& settings,
                            const RunningApp* frontApp, bool permitted, bool tutorialMode, std::uint64_t deviceID) {
    if (!permitted) {
        return true;
    }
    if (!tutorialMode) {
        if (settings.general.paused) {
            return true;
        }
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

Point Coordinator::pointerNow() {
    return backends_.input.pointerLocation().value_or(Point{0, 0});
}

// Returns a per-device context from the cache, keyed by object identity of settings and front app
// plus layer, trackpad size, backlight usability and tutorial mode. Backlight usability is asked
// on every call because it is part of the key.
EngineContext& Coordinator::contextFor(const Guarded& inputs, Layer layer, const TouchInput::Device& device) {
    const bool backlightUsable = backends_.runner.sound.keyboardLight.isUsable();
    ContextCache& cache = contexts_[device.deviceID];
    // The settings and the front application are replaced whenever they change, so the same objects mean the same
    // values; the context's settings part is built anew only when one of these differs from the last build.
    if (cache.settings && cache.settings == inputs.settings && cache.frontApp == inputs.frontApp &&
        cache.layer == layer && cache.width == device.widthMM && cache.height == device.heightMM &&
        cache.keyboardBacklightUsable == backlightUsable && cache.tutorialMode == inputs.tutorialMode) {
        // The returned reference is the cached context itself, so the caller's write of blocked
        // persists into later frames until it is written again.
        return cache.context;
    }
    EngineContextInputs contextInputs;
    // In tutorial mode no bundle ID is passed, so no application profile applies.
    if (inputs.frontApp && !inputs.tutorialMode) {
        contextInputs.bundleID = inputs.frontApp->bundleIdentifier;
    }
    contextInputs.layer = layer;
    contextInputs.width = device.widthMM;
    contextInputs.height = device.heightMM;
    contextInputs.keyboardBacklightUsable = backlightUsable;
    contextInputs.tutorialMode = inputs.tutorialMode;
    cache = ContextCache{inputs.settings,
                         inputs.frontApp,
                         layer,
                         device.widthMM,
                         device.heightMM,
                         backlightUsable,
                         inputs.tutorialMode,
                         buildEngineContext(*inputs.settings, contextInputs)};
    ++contextBuilds_;
    return cache.context;
}

// Handles one frame on the touch queue. A frame that cannot start a gesture takes a short path
// reusing the last context. Otherwise it snapshots the guarded inputs, decides blocking and the
// layer, runs the engine, and captures gesture state at its start. It then dispatches the events,
// arms the watchdog and publishes the hold and live state.
void Coordinator::process(const std::vector<TouchPoint>& touches, double time, const TouchInput::Device& device) {
    // Stored before anything else, so the watchdog sees this frame even on the short path.
    lastFrameTime_[device.deviceID] = time;
    // The first frame from a new device creates its engine here.
    GestureEngine& engine = engines_[device.deviceID];

    // A touch that the engine ignores until every finger lifts can neither start nor change a gesture: such a frame
    // (a finger resting or moving the pointer in the middle) needs no settings, keys or pointer state.
    if (!touches.empty() && std::holds_alternative<GestureEngine::IgnoredUntilLift>(engine.phase()) &&
        !engine.isBusy()) {
        // The short path needs a context built by an earlier full frame; without one the frame
        // goes through the full path.
        if (const auto cached = contexts_.find(device.deviceID); cached != contexts_.end()) {
            const EngineContext& context = cached->second.context;
            // The engine still tracks the touch, but its events are dropped on this path.
            static_cast<void>(engine.process(touches, time, context));
            if (device.deviceID == gestureDevice_) {
                publishHold(engine.clickHoldDeadline(time, context.feel.doubleTapMS / 1000));
            }
            if (livePublishingEnabled_ && time - lastLivePublish_ > livePublishInterval) {
                lastLivePublish_ = time;
                publishLive(touches, engine, device);
            }
            return;
        }
    }

    const Guarded inputs = copyGuarded();
    const Settings& settings = *inputs.settings;

    // Only a touch landing on an idle engine asks whether it is blocked, and the guards ask the desktop.
    const bool landing = !touches.empty() && std::holds_alternative<GestureEngine::Idle>(engine.phase());
    const bool blocked = landing && isBlocked(touches, settings, inputs.frontApp.get(), inputs.permitted,
                                              inputs.tutorialMode, device.deviceID);
    // Tutorial mode always uses the base layer, whatever keys are held.
    const Layer layer = inputs.tutorialMode ? Layer::base : currentLayer(settings);
    EngineContext& context = contextFor(inputs, layer, device);
    context.blocked = blocked;

    const EngineEvents events = engine.process(touches, time, context);

    // A gesture starts at an edgeCandidate or cornerTouch. Only then are settings, application,
    // layer, start time and device captured, which finish and later frames reuse. Only edge
    // gestures record a pointer anchor.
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
        // Only arms when none is pending; see followWithWatchdog.
        followWithWatchdog();
    }

    if (device.deviceID == gestureDevice_) {
        publishHold(engine.clickHoldDeadline(time, settings.feel.doubleTapMS / 1000));
    }

    // A frame without touches is always published despite the throttle, so the live view shows the
    // lift.
    if (livePublishingEnabled_ && (time - lastLivePublish_ > livePublishInterval || touches.empty())) {
        lastLivePublish_ = time;
        publishLive(touches, engine, device);
    }
}

void Coordinator::publishLive(const std::vector<TouchPoint>& touches, const GestureEngine& engine,
                              const TouchInput::Device& device) {
    // The edge is reported only while the engine is sliding, and the last field is true for any
    // trackpad that is not built in.
    LiveSnapshot snapshot{touches,
                          engine.note(),
                          device.widthMM,
                          device.heightMM,
                          engine.isSliding() ? engine.currentEdge() : std::nullopt,
                          !device.builtIn};
    // The main thread would drop an equal snapshot anyway; not sending it spares the main thread a wake-up.
    if (lastLiveSent_ == snapshot) {
        return;
    }
    lastLiveSent_ = snapshot;
    onMain([snapshot = std::move(snapshot)](Coordinator& c) {
        if (c.live.value() != snapshot) {
            c.live.set(snapshot);
        }
    });
}

} // namespace ferlune
