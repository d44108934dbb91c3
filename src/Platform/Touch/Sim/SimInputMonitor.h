#pragma once

#include "Platform/Touch/InputDeviceMonitor.h"

namespace ferlune {

// Changes of the simulated desktop's input devices, announced when the test says so.
class SimInputMonitor final : public InputDeviceMonitor {
public:
    bool start(Handler changed) override {
        if (failsToOpen) {
            return false;
        }
        handler_ = std::move(changed);
        return true;
    }
    void stop() override { handler_ = nullptr; }

    // Tells the listener that something changed, on the calling thread, as the monitor's thread would.
    void announce() {
        ++announcements;
        if (handler_) {
            handler_();
        }
    }
    bool isStarted() const { return static_cast<bool>(handler_); }

    // The source of changes cannot be opened (no udev, no inotify).
    bool failsToOpen = false;
    int announcements = 0;

private:
    Handler handler_;
};

} // namespace ferlune
