#pragma once

#include <functional>

namespace ferlune {

// Announces that the input devices may have changed, so that whoever cares looks again instead of looking every
// few seconds. What counts as a change is the backend's: a device added or removed, or a device node that appeared,
// vanished or got another owner, mode or access list. The announcement says nothing more; bursts may come as one.
class InputDeviceMonitor {
public:
    using Handler = std::function<void()>;

    virtual ~InputDeviceMonitor() = default;

    // Announces every change to `changed` from now on, on a thread of the monitor's own (in the simulation, the
    // test's), until stop(); replaces an earlier handler. Returns false, and announces nothing, when the source of
    // changes cannot be opened: the caller then has to look from time to time itself.
    virtual bool start(Handler changed) = 0;
    // When it returns, the handler is not running and is not called again.
    virtual void stop() = 0;
};

} // namespace ferlune
