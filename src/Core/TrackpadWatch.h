#pragma once

#include "Platform/Concurrency/Executor.h"
#include "Platform/Touch/TouchInput.h"

#include <functional>
#include <memory>
#include <set>

namespace ferlune {

class InputDeviceMonitor;

// Notices trackpads plugged in and unplugged and asks for touch input to restart when the connected set changed
// and no longer matches the running one. The monitor announces changes; where it cannot, the trackpads are looked
// for every few seconds. A trackpad that stays connected without running (it cannot be opened, or it was stopped
// for sending nonsense) asks for nothing until the connected set changes again, so it never restarts input in a
// loop.
//
// Threads: main thread only; the monitor's announcements are handed to the main queue. It has no lock.
class TrackpadWatch {
public:
    // How often trackpads are looked for when nothing announces them coming and going.
    static constexpr double checkInterval = 3.0;

    struct Hooks {
        // Whether external trackpads count.
        std::function<bool()> includeExternal;
        // Restart touch input with the trackpads connected now.
        std::function<void()> restart;
    };

    // Everything given must outlive the watch.
    TrackpadWatch(TouchInput& touch, InputDeviceMonitor& monitor, Executor& main, Hooks hooks);
    // Stops the watch first.
    ~TrackpadWatch();

    TrackpadWatch(const TrackpadWatch&) = delete;
    TrackpadWatch& operator=(const TrackpadWatch&) = delete;

    // Listens to the monitor, or looks every checkInterval when it cannot announce.
    void start();
    // When it returns, no announcement and no look is under way or to come.
    void stop();
    // Looks at the connected trackpads now.
    void check();

private:
    void lookLater();

    TouchInput& touch_;
    InputDeviceMonitor& monitor_;
    Executor& main_;
    Hooks hooks_;
    std::set<TouchInput::DeviceKey> lastConnected_;
    DelayedTask timer_;
    // Work queued from the monitor's thread does nothing once the watch is gone.
    Lifetime lifetime_;
};

} // namespace ferlune
