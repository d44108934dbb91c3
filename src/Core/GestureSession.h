#pragma once

#include "GestureCore/DesktopFacility.h"
#include "GestureCore/EngineContext.h"
#include "GestureCore/EngineEvents.h"
#include "GestureCore/GestureEngine.h"
#include "GestureCore/Layer.h"
#include "GestureCore/Settings.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Desktop/RunningApp.h"
#include "Platform/Pointer/Point.h"
#include "Platform/Touch/TouchCopyControl.h"
#include "Platform/Touch/TouchInput.h"
#include "TutorialEvent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ferlune {

class ActionRunner;
class Clock;
class EventArbiter;
class Haptics;
class InputState;

// The trackpads' gestures: every frame through its trackpad's gesture engine with the settings in force, what the
// engines' events do, and the watchdog that ends a gesture whose trackpad went quiet. Engines and their contexts
// are kept per trackpad from frame to frame. A gesture's events act with what held at its first event, the
// gesture snapshot (settings, front application, layer, trackpad, the pointer's anchor), so that changing any of
// them in the middle of a slide does not change what the slide does.
//
// Threads: touch queue only, every operation and the watchdog. The haptic tick is given there; everything else an
// event does (the pointer, the event arbiter, the action runner, the tutorial's events) is queued on the main queue,
// one task per event, in event order, but for a level slide's step: it goes from the touch queue straight to its
// level's own queue, which shows the result on the main queue, unless action runner work queued before it still
// waits on the main queue. It has no lock: what its owner keeps under a lock it reads through `Reads`.
class GestureSession {
public:
    // What a frame needs of the state its owner guards.
    struct Inputs {
        // The settings in force: during a call, the call preset laid over the applied settings.
        std::shared_ptr<const Settings> settings;
        // The permission is granted and the event tap installed.
        bool permitted = false;
        std::shared_ptr<const RunningApp> frontApp;
        bool tutorialMode = false;
    };
    // Each copies its values under the owner's lock and releases it before returning.
    struct Reads {
        std::function<Inputs()> inputs;
        std::function<bool()> tutorialMode;
        // The double-tap time of the applied settings (not the call preset's), seconds.
        std::function<double()> doubleTapWindow;
    };
    struct Backends {
        Executor& main;
        Executor& touchQueue;
        // Uptime: the watchdog's time.
        const Clock& clock;
        InputState& input;
        // What the desktop has: slots whose kind needs anything else do not react.
        EnumSet<DesktopFacility> facilities;
        Haptics& haptics;
        // These three are used on the main queue only, but for the runner's level steps (`ActionRunner::stepLevel`).
        EventArbiter& arbiter;
        ActionRunner& runner;
        Published<TutorialEvent>& tutorialEvents;
        // Where trackpads are grabbed and copies stand in for them (a Wayland session): told every frame's verdict
        // on the touch queue, before the frame reaches the copy. None elsewhere.
        TouchCopyControl* touchCopy = nullptr;
    };
    // Why engines are reset: a cancellation ends a slide without taking what it chose.
    enum class Ending : std::uint8_t { natural, cancelled };

    // How often the watchdog looks for trackpads that went quiet during a gesture; it runs only while an engine
    // follows a finger (or a first corner tap waits for its second).
    static constexpr double watchdogInterval = 0.2;
    static constexpr double watchdogMinimumTimeout = 0.4;
    // Added to the double-tap time for the watchdog's time-out.
    static constexpr double watchdogGrace = 0.15;
    // A key pressed less than this long ago keeps a new gesture from starting while the typing guard is on.
    static constexpr double typingGuardSeconds = 0.5;
    // A layer key pressed this long after a gesture began still switches it to that layer.
    static constexpr double lateLayerWindow = 0.6;
    // Without a layer, every this-many-th fine step of a non-level slide is performed.
    static constexpr int fineStepDivisor = 4;

    // Everything in `backends` must outlive the session.
    GestureSession(Backends backends, Reads reads);
    // On the main thread, once no frame comes any more: waits for the touch queue to stop the watchdog.
    ~GestureSession();

    GestureSession(const GestureSession&) = delete;
    GestureSession& operator=(const GestureSession&) = delete;

    // One frame of `device`: its touching contacts (empty when the last finger lifted) and their time in seconds of
    // uptime. Answers the device's engine after the frame.
    const GestureEngine& process(const std::vector<TouchPoint>& touches, double time, const TouchInput::Device& device);
    // Resets every engine. With fingers lifted they go idle; otherwise a finger still down starts nothing until it
    // lifts. Only the gesture's own trackpad's events act.
    void resetAll(bool fingersLifted, Ending ending);
    // The front application changed: a gesture begun in front of another one ends, as if cancelled.
    void frontApplicationChanged(const std::optional<RunningApp>& app);
    // Forgets the engines and contexts of every trackpad not in `running`.
    void keepOnly(const std::set<std::uint64_t>& running);
    // How many engine contexts the frames have built so far: one per change of what a context is made from.
    std::uint64_t contextBuilds() const { return contextBuilds_; }

    // The modifier layer that `flags` select under `settings`: base while layers are off.
    static Layer layerFor(const Settings& settings, std::uint64_t flags);

private:
    // A trackpad's engine context as last built, and what it was built from. A frame whose inputs are the same
    // objects reuses it and only sets `blocked`.
    struct ContextCache {
        std::shared_ptr<const Settings> settings;
        std::shared_ptr<const RunningApp> frontApp;
        Layer layer = Layer::base;
        double width = 0;
        double height = 0;
        bool tutorialMode = false;
        EngineContext context;
    };

    // The layer of the keys held now.
    Layer currentLayer(const Settings& settings);
    bool isBlocked(const std::vector<TouchPoint>& touches, const Inputs& inputs, std::uint64_t deviceID);
    // The context for this frame's engine, rebuilt only when its inputs changed; `blocked` is left to the caller.
    EngineContext& contextFor(const Inputs& inputs, Layer layer, const TouchInput::Device& device);
    Point pointerNow();
    void finish(const EngineEvents& events, Ending ending);
    void publishHold(std::optional<double> deadline);
    void watchdogFired();
    // Arms the watchdog unless it is armed already; called while an engine follows a finger.
    void followWithWatchdog();
    bool anyEngineBusy() const;
    void onMain(std::function<void(GestureSession&)> work);
    // The same, for work that calls the action runner: counted in `runnerWorkQueued_` until it has run.
    void onRunner(std::function<void(GestureSession&)> work);

    Backends backends_;
    Reads reads_;

    std::map<std::uint64_t, GestureEngine> engines_;
    std::map<std::uint64_t, double> lastFrameTime_;
    std::map<std::uint64_t, ContextCache> contexts_;
    // The entries of the device that sent the last frame (map entries keep their place), so that a frame of the
    // same device looks nothing up; cleared when entries go.
    std::uint64_t lastDevice_ = 0;
    GestureEngine* lastEngine_ = nullptr;
    double* lastTime_ = nullptr;
    // Its context, empty (no settings) until the first full frame builds one.
    ContextCache* lastContext_ = nullptr;
    std::uint64_t contextBuilds_ = 0;

    // The gesture snapshot: replaced at the first event of every gesture, never cleared.
    std::shared_ptr<const RunningApp> gestureApp_;
    std::shared_ptr<const Settings> gestureSettings_;
    Layer gestureLayer_ = Layer::base;
    double gestureStart_ = 0;
    std::uint64_t gestureDevice_ = 0;
    Point anchor_;

    int fineCounter_ = 0;
    // Action runner tasks queued on the main queue that have not run yet; counted up here, down on the main queue.
    std::atomic<int> runnerWorkQueued_ = 0;
    std::optional<double> lastHoldDeadline_;
    DelayedTask watchdog_;

    // Queued work does nothing once the session is gone.
    Lifetime lifetime_;
};

} // namespace ferlune
