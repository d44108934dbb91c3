#pragma once

#include "CallOverlay.h"
#include "GestureCore/Layer.h"
#include "GestureCore/Settings.h"
#include "GestureSession.h"
#include "LivePublisher.h"
#include "LiveSnapshot.h"
#include "MicCallWatcher.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Desktop/RunningApp.h"
#include "Platform/Haptics/Haptics.h"
#include "Platform/Pointer/EventArbiter.h"
#include "Platform/Pointer/Point.h"
#include "Platform/Touch/TouchInput.h"
#include "TrackpadWatch.h"
#include "TutorialEvent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class AppVolume;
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
// action runner, keeps the applied settings and the state the queues share, publishes what the views show, and
// hands the rest to its parts, one concern each:
//   GestureSession   frames through the gesture engines, what their events do, the watchdog (touch queue);
//   LivePublisher    the live monitor's snapshots (touch queue, shown on the main queue);
//   CallOverlay      the call preset laid over the settings during a call (main thread);
//   TrackpadWatch    trackpads plugged in and unplugged (main thread);
// and MicCallWatcher, the microphone and call checks (audio queue, reported on the main queue).
//
// Threads: the public operations run on the main thread unless noted. The coordinator makes the hops between queues:
// each part is called only on the queue its header names, and nothing on the touch or audio queue waits for the
// main thread.
//
// The lock: `lock_` is the only lock of the coordinator and its parts, and only the coordinator takes it. It guards
// the fields listed under it below, which the main thread, the touch queue (GestureSession's reads) and the audio
// queue (MicCallWatcher's watching hook) share. Whoever holds it copies what it needs and lets go before doing
// anything else: no other lock is taken, no service and no part is called while it is held. Shared objects
// (the settings, the front application) are replaced, never changed in place, so a copy is a pointer.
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
        // What the desktop has, known once at start: slots whose kind needs anything else do not react.
        EnumSet<DesktopFacility> facilities;
        // The application volumes, put back when no slot uses them any more.
        AppVolume& appVolume;
        InputState& input;
        FrontApplication& front;
        SessionEvents& session;
        ClipboardSwitch& clipboard;
        // The program's own process: its windows coming to the front leave the front application unchanged.
        std::int64_t ownPid;
    };

    static constexpr double tapRetryInterval = 2.0;
    // How often trackpads are looked for when nothing announces them coming and going.
    static constexpr double trackpadCheckInterval = TrackpadWatch::checkInterval;
    // How often the microphone and calls are looked at.
    static constexpr double micCheckInterval = 1.5;
    static constexpr double wakeRestartDelay = 1.0;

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
    std::uint64_t contextBuilds() const { return gestures_.contextBuilds(); }

    Published<LiveSnapshot> live{LiveSnapshot{}};
    Published<TouchInput::Status> touchStatus{TouchInput::Status::notStarted};
    // Why a copy of a grabbed trackpad does not stand in for it (a Wayland session's pointer hold); none while the
    // copies work or where there are none.
    Published<std::optional<std::string>> touchCopyProblem;
    // The front application, published only when it changes: the name first, then the identifier, so that a view
    // following the identifier alone sees both and refreshes once per switch.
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
    // The inputs of one frame, copied under the lock.
    // Each copies under the lock.
    GestureSession::Inputs frameInputs();
    std::shared_ptr<const Settings> appliedSettings();
    bool inTutorial();
    void frontmostChanged(const std::optional<RunningApp>& app);
    // The main-queue part of a microphone check.
    void micReport(const MicCallWatcher::Report& report);
    // Lays the call preset over the settings, or takes it away, from the call state and the settings.
    void updateCallOverlay();
    void onMain(std::function<void(Coordinator&)> work);
    void onTouch(std::function<void(Coordinator&)> work);

    Backends backends_;
    TouchInput touch_;
    EventArbiter arbiter_;
    Haptics haptics_;
    ActionRunner runner_;

    // The lock and the state it guards (the class comment says how it is used).
    std::mutex lock_;
    std::shared_ptr<const Settings> settings_;
    bool permissionOK_ = false;
    bool tapOK_ = false;
    std::shared_ptr<const RunningApp> frontApp_;
    bool tutorialMode_ = false;
    // The settings with the call preset laid over them, present exactly while the overlay holds.
    std::shared_ptr<const Settings> callOverlaySettings_;
    // A call setting needs call detection.
    bool callWatching_ = false;

    // The parts. Touch queue only.
    GestureSession gestures_;
    LivePublisher livePublisher_;
    // Main thread only.
    CallOverlay callOverlay_;
    TrackpadWatch trackpads_;
    std::unique_ptr<MicCallWatcher> micWatch_;
    DelayedTask wakeRestart_;
    // The next try of a refused event tap; pending only while the permission is there and the tap is not.
    DelayedTask tapRetry_;
    Subscription frontSubscription_;

    // Queued work does nothing once the coordinator is gone.
    Lifetime lifetime_;
};

} // namespace ferlune
