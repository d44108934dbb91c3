#pragma once

#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/Lifetime.h"
#include "Platform/Concurrency/Published.h"

#include <functional>
#include <memory>
#include <optional>

namespace ferlune {

class OutputVolume;

// Notices the sound output being muted or unmuted (from the keyboard, another mixer) for the tray icon. The output
// is read on a worker queue, never on the main thread: a sound server that hangs costs each read its full
// deadline. A read still under way when the next is due is not doubled. Where the output reports its changes the
// watch reads after each report and otherwise sleeps; else it reads once a second.
class OutputMuteWatch {
public:
    static constexpr double pollInterval = 1.0;

    OutputMuteWatch(OutputVolume& output, Executor& worker, Executor& main);
    ~OutputMuteWatch();

    OutputMuteWatch(const OutputMuteWatch&) = delete;
    OutputMuteWatch& operator=(const OutputMuteWatch&) = delete;

    // Reads at once, then after every change the output reports, or once a second when it reports none. Main
    // thread.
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
    std::optional<Subscription> changes_;
    // A change came while a read was under way: read once more when it answers.
    bool readAgain_ = false;
    bool muted_ = false;
    bool reading_ = false;
    Lifetime lifetime_;
};

} // namespace ferlune
