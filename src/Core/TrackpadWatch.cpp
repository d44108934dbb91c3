#include "TrackpadWatch.h"

#include "Platform/Touch/InputDeviceMonitor.h"

#include <utility>

namespace ferlune {

TrackpadWatch::TrackpadWatch(TouchInput& touch, InputDeviceMonitor& monitor, Executor& main, Hooks hooks)
    : touch_(touch), monitor_(monitor), main_(main), hooks_(std::move(hooks)),
      self_(std::make_shared<TrackpadWatch*>(this)) {}

TrackpadWatch::~TrackpadWatch() {
    stop();
}

void TrackpadWatch::start() {
    std::weak_ptr<TrackpadWatch*> weak = self_;
    const bool announced = monitor_.start([&main = main_, weak] {
        main.async([weak] {
            if (auto self = weak.lock()) {
                (*self)->check();
            }
        });
    });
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
    std::weak_ptr<TrackpadWatch*> weak = self_;
    timer_ = main_.after(checkInterval, [weak] {
        if (auto self = weak.lock()) {
            TrackpadWatch& watch = **self;
            watch.lookLater();
            watch.check();
        }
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
