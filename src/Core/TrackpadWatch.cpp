#include "TrackpadWatch.h"

#include "Platform/Touch/InputDeviceMonitor.h"

#include <utility>

namespace ferlune {

TrackpadWatch::TrackpadWatch(TouchInput& touch, InputDeviceMonitor& monitor, Executor& main, Hooks hooks)
    : touch_(touch), monitor_(monitor), main_(main), hooks_(std::move(hooks)) {}

TrackpadWatch::~TrackpadWatch() {
    stop();
}

void TrackpadWatch::start() {
    const bool announced = monitor_.start(
        [this, &main = main_, lifetime = lifetime_.token()] { main.post(lifetime, [this] { check(); }); });
    if (!announced) {
        lookLater();
    }
}

void TrackpadWatch::stop() {
    // First: the monitor's thread queues work through this watch.
    monitor_.stop();
    timer_.cancel();
}

void TrackpadWatch::lookLater() {
    timer_ = main_.postAfter(checkInterval, lifetime_, [this] {
        lookLater();
        check();
    });
}

void TrackpadWatch::check() {
    const std::set<TouchInput::DeviceKey> connected = touch_.connectedKeys(hooks_.includeExternal());
    // Only a real change of the connected set restarts input: a trackpad that cannot be opened, or that was
    // stopped for sending nonsense, stays connected without running, and restarting for it would repeat forever.
    const bool changed = connected != lastConnected_;
    lastConnected_ = connected;
    if (changed && connected != touch_.runningKeys()) {
        hooks_.restart();
    }
}

} // namespace ferlune
