// Dispatch: what the engines' events do, on the touch queue first (the tick) and then on the main queue; the
// resets after a cancellation and the watchdog that ends a gesture whose frames stopped.
#include "Coordinator.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Keys/InputState.h"
#include "Platform/Keys/ModifierFlags.h"

#include <algorithm>

namespace ferlune {

// Runs on the touch queue and turns one batch of engine events into haptic ticks and work posted
// through onMain. Every event reads the gesture's state as captured when it began (settings,
// application, layer, device, anchor), so a settings or front-application change mid-gesture does
// not alter it. Only tutorialMode_ is read fresh, under lock_. Each posted lambda captures values
// rather than touch-queue members, because it runs later on the main queue.
void Coordinator::finish(const EngineEvents& events, Ending ending) {
    if (events.empty()) {
        return;
    }
    const std::shared_ptr<const Settings> settings = gestureSettings_;
    // The application is copied into a value here, so the posted lambdas carry their own copy.
    const std::optional<RunningApp> app = gestureApp_ ? std::optional<RunningApp>(*gestureApp_) : std::nullopt;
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
    // Level and device are fixed for the whole batch; the lambda only saves repeating them at each
    // tick.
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
            // The two reversals compose. A delta of +1 with an inverted config becomes -1, and on
            // a vertical edge whose kind is reversedOnSideEdges it becomes +1 again.
            int direction = event.delta;
            if (config.inverted) {
                direction = -direction;
            }
            if (facts(config.kind).reversedOnSideEdges && isVertical(edge)) {
                direction = -direction;
            }
            // Read at every step, not at gesture start, so pressing or releasing Option mid-slide
            // switches fine stepping at once.
            const bool fine = settings->general.optionForFineSteps() &&
                              (backends_.input.modifierFlags() & ModifierFlags::option) != 0;
            // For non-level kinds, fine mode thins the steps. The counter runs 1, 2, 3…, and only
            // counts that are multiples of fineStepDivisor let a step through. A dropped step gets
            // no tick. Level kinds pass every fine step.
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
            // Cleared on the touch side, so the next gesture's fine steps count from zero.
            fineCounter_ = 0;
            // The Ending passed in overrides the event. An edgeEnded inside a cancellation calls
            // edgeCancelled, and a natural end in tutorial mode calls neither runner method.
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
            // This clears only the touch side's record without telling the arbiter. A later
            // publishHold of a deadline is therefore posted again, while one of nullopt is
            // skipped.
            lastHoldDeadline_.reset();
            const Corner corner = event.corner;
            // Corner actions are looked up without a layer, unlike edge steps.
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
                // The pin uses the pointer position read when this runs on the main queue, not
                // anchor_.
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

// Posts only changes. A deadline repeated frame after frame reaches the arbiter once, and so does
// nullopt after it.
void Coordinator::publishHold(std::optional<double> deadline) {
    if (deadline == lastHoldDeadline_) {
        return;
    }
    lastHoldDeadline_ = deadline;
    onMain([deadline](Coordinator& c) { c.arbiter_.setHold(deadline); });
}

// Ends every engine's gesture after a cancellation or when all fingers lifted. The reset mode is
// chosen per phase. Only the events of gestureDevice_'s engine are finished; the others' are
// dropped, since the captured gesture state belongs to that device. Afterwards the hold and
// everything the arbiter holds are released.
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
    // If some engine is still busy after its reset, the watchdog stays armed to end it.
    if (!anyEngineBusy()) {
        watchdog_.cancel();
    }
}

// Keeps at most one watchdog pending on the touch queue. Each firing re-arms it while any engine
// is busy. The weak pointer makes a firing after the coordinator's self_ is gone do nothing.
void Coordinator::followWithWatchdog() {
    // A handle that ran or was cancelled counts as cancelled: the watchdog is armed exactly while it does not.
    if (!watchdog_.isCancelled()) {
        return;
    }
    std::weak_ptr<Coordinator*> weak = self_;
    watchdog_ = backends_.touchQueue.after(watchdogInterval, [weak] {
        if (auto self = weak.lock()) {
            Coordinator& c = **self;
            c.watchdogFired();
            // It keeps looking only while some engine still follows a finger; the next gesture arms it again.
            if (c.anyEngineBusy()) {
                c.followWithWatchdog();
            }
        }
    });
}

bool Coordinator::anyEngineBusy() const {
    return std::any_of(engines_.begin(), engines_.end(), [](const auto& e) { return e.second.isBusy(); });
}

// Resets any busy engine whose last frame is older than the larger of watchdogMinimumTimeout and
// the double-tap window plus watchdogGrace. The window is read under lock_ from settings_, not
// from the gesture's settings.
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
        // An engine with no recorded frame time counts as fresh and is never reset here.
        const double age = last != lastFrameTime_.end() ? now - last->second : 0;
        if (age <= timeout) {
            continue;
        }
        // Reset as if the fingers had lifted. Events of engines other than the gesture's device
        // are dropped.
        const EngineEvents events = engine.reset(true);
        if (id != gestureDevice_) {
            continue;
        }
        finish(events, Ending::natural);
        // Cleared directly rather than through publishHold, and posted only when a deadline had
        // been sent.
        if (lastHoldDeadline_) {
            lastHoldDeadline_.reset();
            onMain([](Coordinator& c) { c.arbiter_.setHold(std::nullopt); });
        }
        onMain([](Coordinator& c) { c.arbiter_.releaseEverything(); });
    }
}

} // namespace ferlune
