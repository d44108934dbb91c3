#pragma once

#include "GestureCore/EngineContext.h"
#include "GestureCore/EngineEvents.h"
#include "GestureCore/GestureEngine.h"
#include "GestureCore/Layer.h"
#include "GestureCore/Settings.h"
#include "LiveSnapshot.h"
#include "MicCallWatcher.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Desktop/RunningApp.h"
#include "Platform/Haptics/Haptics.h"
#include "Platform/Pointer/EventArbiter.h"
#include "Platform/Pointer/Point.h"
#include "Platform/Touch/TouchInput.h"
#include "TutorialEvent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ferlune {

class ClipboardSwitch;
class Clock;
class EventTap;
class Executor;
class FrontApplication;
class HapticActuators;
class InputDeviceMonitor;
class InputState;
class PointerControl;
class SessionEvents;
class SystemHaptics;
class TouchDeviceSource;

// The hub between the trackpads and the actions. It owns the touch input, the event arbiter, the haptics and the
// action runner; runs every frame through its device's gesture engine with the settings in force; turns the
// engines' events into haptic ticks (on the touch queue) and effects (on the main queue); ends gestures whose
// trackpad went quiet; and publishes what the views show.
//
// Threads: the public operations run on the main thread unless noted; frames, engines and the watchdog live on
// the touch queue. The lock guards only the settings copy, the permission, tap and tutorial flags, the front
// application and the call overlay; nothing is called while it is held.
//
// Its definition reads in three parts: Coordinator.cpp (services, timers, settings, permission, touch input and the
// trackpad checks, the front application), CoordinatorFrames.cpp (the frame pipeline) and CoordinatorDispatch.cpp
// (what the engines' events do, resets and the watchdog).
class Coordinator {
public:
    struct Backends {
        Executor& main;
        Executor& touchQueue;
        // Uptime: the time of frames and of the watchdog.
        const Clock& clock;
        TouchDeviceSource& touchSource;
        // Announces trackpads plugged and unplugged; without it they are looked for every few seconds.
        InputDeviceMonitor& touchMonitor;
        EventTap& tap;
        PointerControl& pointer;
        HapticActuators& actuators;
        SystemHaptics& systemHaptics;
        ActionRunner::Backends runner;
        InputState& input;
        FrontApplication& front;
        SessionEvents& session;
        ClipboardSwitch& clipboard;
        // The program's own process: its windows coming to the front leave the front application unchanged.
        std::int64_t ownPid;
    };

    // How often the watchdog looks for trackpads that went quiet during a gesture; it runs only while an engine
    // follows a finger (or a first corner tap waits for its second).
    static constexpr double watchdogInterval = 0.2;
    static constexpr double watchdogMinimumTimeout = 0.4;
    // Added to the double-tap time for the watchdog's time-out.
    static constexpr double watchdogGrace = 0.15;
    static constexpr double tapRetryInterval = 2.0;
    // How often trackpads are looked for when nothing announces them coming and going.
    static constexpr double trackpadCheckInterval = 3.0;
    // How often the microphone and calls are looked at.
    static constexpr double micCheckInterval = 1.5;
    static constexpr double wakeRestartDelay = 1.0;
    // The live monitor gets at most this many snapshots a second (lift frames always).
    static constexpr double livePublishInterval = 1.0 / 30;
    // A key pressed less than this long ago keeps a new gesture from starting while the typing guard is on.
    static constexpr double typingGuardSeconds = 0.5;
    // A layer key pressed this long after a gesture began still switches it to that layer.
    static constexpr double lateLayerWindow = 0.6;
    // Without a layer, every this-many-th fine step of a non-level slide is performed.
    static constexpr int fineStepDivisor = 4;

    explicit Coordinator(Backends backends);
    ~Coordinator();

    Coordinator(const Coordinator&) = delete;
    Coordinator& operator=(const Coordinator&) = delete;

    // Installs new settings and applies their side effects.
    void apply(const Settings& settings);
    // (Re)starts touch input.
    void startTouch();
    // Installs the event tap when the permission is present and records the result.
    void ensureTap();
    // Stops everything the coordinator started. At quit.
    void shutdown();
    // A debug aid: brings the application of the desktop entry at `path` forward and replaces the file
    // "ferlune-debug.txt" in the temporary folder with one line saying which process it found and how many
    // desktops away its window was.
    void debugBringForward(const std::string& path);
    void setPermission(bool granted);
    void setTutorialMode(bool on);
    // The user turned the call preset off for the current call.
    void dismissCallPreset();
    // Whether live snapshots are sent. Any thread.
    void setLivePublishing(bool on);
    // Ends the gesture under way, as if the fingers had stayed down. Any thread.
    void cancelGesture();
    // The modifier layer that `flags` select under the current settings: base while layers are off. Any thread.
    Layer currentLayer(std::uint64_t flags);

    // One frame of `device`: its touching contacts (empty when the last finger lifted) and their time in seconds
    // of uptime. Touch queue only; the touch input's frame callback calls it.
    void process(const std::vector<TouchPoint>& touches, double time, const TouchInput::Device& device);
    // How many engine contexts the frames have built so far: one per change of what a context is made from, not
    // one per frame. Touch queue only.
    std::uint64_t contextBuilds() const { return contextBuilds_; }

    Published<LiveSnapshot> live{LiveSnapshot{}};
    Published<TouchInput::Status> touchStatus{TouchInput::Status::notStarted};
    Published<std::optional<std::string>> frontmostName;
    Published<std::optional<std::string>> frontmostBundleID;
    Published<bool> tapInstalled{false};
    Published<bool> micMuted{false};
    Published<int> trackpadCount{0};
    Published<bool> talking{false};
    Published<bool> inCall{false};
    Published<bool> callPresetActive{false};
    // Practice gestures while the tutorial runs; the value is the latest event.
    Published<TutorialEvent> tutorialEvents;

    TouchInput& touch() { return touch_; }
    EventArbiter& arbiter() { return arbiter_; }
    Haptics& haptics() { return haptics_; }
    ActionRunner& runner() { return runner_; }

private:
    // Inputs of one frame copied out under the lock.
    struct Guarded {
        std::shared_ptr<const Settings> settings;
        bool permitted = false;
        std::shared_ptr<const RunningApp> frontApp;
        bool tutorialMode = false;
    };
    // A trackpad's engine context as last built, and what it was built from. A frame whose inputs are the same
    // objects reuses it and only sets `blocked`.
    struct ContextCache {
        std::shared_ptr<const Settings> settings;
        std::shared_ptr<const RunningApp> frontApp;
        Layer layer = Layer::base;
        double width = 0;
        double height = 0;
        bool keyboardBacklightUsable = false;
        bool tutorialMode = false;
        EngineContext context;
    };
    // Why engines are reset: a cancellation ends a slide without taking what it chose.
    enum class Ending : std::uint8_t { natural, cancelled };

    Guarded copyGuarded();
    Layer currentLayer(const Settings& settings);
    bool isBlocked(const std::vector<TouchPoint>& touches, const Settings& settings, const RunningApp* frontApp,
                   bool permitted, bool tutorialMode, std::uint64_t deviceID);
    // The context for this frame's engine, rebuilt only when its inputs changed; `blocked` is left to the caller.
    EngineContext& contextFor(const Guarded& inputs, Layer layer, const TouchInput::Device& device);
    void publishLive(const std::vector<TouchPoint>& touches, const GestureEngine& engine,
                     const TouchInput::Device& device);
    void finish(const EngineEvents& events, Ending ending);
    void finishStep(const EngineEvent& event, bool tutorialMode);
    void publishHold(std::optional<double> deadline);
    void resetAllEngines(bool fingersLifted, Ending ending);
    void watchdogFired();
    // Arms the watchdog unless it is armed already. Touch queue; called while an engine follows a finger.
    void followWithWatchdog();
    bool anyEngineBusy() const;
    void frontmostChanged(const std::optional<RunningApp>& app);
    void checkForNewTrackpads();
    // The main-queue part of a microphone check.
    void micReport(const MicCallWatcher::Report& report);
    // Lays the call preset over the settings, or takes it away, from the call state and the settings.
    void updateCallOverlay();
    struct Timer;
    // A repeating timer on the main queue, stopped with the coordinator.
    void schedule(double every, std::function<void(Coordinator&)> action);
    void arm(Timer& timer);
    Point pointerNow();
    void onMain(std::function<void(Coordinator&)> work);
    void onTouch(std::function<void(Coordinator&)> work);

    Backends backends_;
    TouchInput touch_;
    EventArbiter arbiter_;
    Haptics haptics_;
    ActionRunner runner_;

    // Guarded by lock_.
    std::mutex lock_;
    std::shared_ptr<const Settings> settings_;
    bool permissionOK_ = false;
    bool tapOK_ = false;
    // Replaced, never changed in place, so that a frame holds it without copying.
    std::shared_ptr<const RunningApp> frontApp_;
    bool tutorialMode_ = false;
    bool callOverlay_ = false;
    std::shared_ptr<const Settings> callOverlaySettings_;
    // A call setting needs call detection.
    bool callWatching_ = false;

    // Touch queue only.
    std::map<std::uint64_t, GestureEngine> engines_;
    std::map<std::uint64_t, double> lastFrameTime_;
    std::shared_ptr<const RunningApp> gestureApp_;
    std::shared_ptr<const Settings> gestureSettings_;
    Layer gestureLayer_ = Layer::base;
    double gestureStart_ = 0;
    std::uint64_t gestureDevice_ = 0;
    Point anchor_;
    std::map<std::uint64_t, ContextCache> contexts_;
    std::uint64_t contextBuilds_ = 0;
    double lastLivePublish_ = 0;
    // The snapshot last sent to the main queue: an equal one is not sent again. Cleared when the main thread
    // changes `live` itself.
    std::optional<LiveSnapshot> lastLiveSent_;
    bool livePublishingEnabled_ = false;
    int fineCounter_ = 0;
    std::optional<double> lastHoldDeadline_;
    DelayedTask watchdog_;

    // Main thread only.
    std::set<TouchInput::DeviceKey> lastConnected_;
    std::vector<std::unique_ptr<Timer>> timers_;
    bool callPresetDismissed_ = false;
    std::unique_ptr<MicCallWatcher> micWatch_;
    DelayedTask wakeRestart_;
    // The next try of a refused event tap; pending only while the permission is there and the tap is not.
    DelayedTask tapRetry_;
    Subscription frontSubscription_;

    // Queued work holds this weakly and does nothing once the coordinator is gone.
    std::shared_ptr<Coordinator*> self_;
};

} // namespace ferlune
