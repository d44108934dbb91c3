#pragma once

#include "Platform/Concurrency/Executor.h"

#include <functional>
#include <memory>

namespace ferlune {

class OutputVolume;

// Notices the sound output being muted or unmuted (from the keyboard, another mixer) for the tray icon. The output
// is read on a worker queue, never on the main thread: a sound server that hangs costs each read its full
// deadline. A read still under way when the next is due is not doubled.
class OutputMuteWatch {
public:
    static constexpr double pollInterval = 1.0;

    OutputMuteWatch(OutputVolume& output, Executor& worker, Executor& main);
    ~OutputMuteWatch();

    OutputMuteWatch(const OutputMuteWatch&) = delete;
    OutputMuteWatch& operator=(const OutputMuteWatch&) = delete;

    // Reads at once, then once a second. Main thread.
    void start();
    // As of the last read; false until a read answered, and whenever the output cannot be read.
    bool muted() const { return muted_; }
    // Called on the main thread when `muted` changes.
    std::function<void(bool)> onChange;

private:
    void poll();
    void schedule();

    OutputVolume& output_;
    Executor& worker_;
    Executor& main_;
    DelayedTask timer_;
    bool muted_ = false;
    bool reading_ = false;
    std::shared_ptr<OutputMuteWatch*> self_;
};

} // namespace ferlune
