#pragma once

#include "Platform/Audio/SoundServerState.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/Lifetime.h"
#include "Platform/Concurrency/Published.h"

#include <functional>
#include <memory>
#include <optional>

namespace ferlune {

class OutputVolume;

// Notices the sound output being muted or unmuted (from the keyboard, another mixer) for the tray icon, and the
// sound server's state for the panel and the Test page. The output is read on a worker queue, never on the main
// thread: a sound server that hangs costs each read its full deadline. A read still under way when the next is due
// is not doubled. Where the output reports its changes the watch reads after each report and otherwise sleeps;
// else it reads once a second. What the output keeps from the server's reports is read on the main thread without
// asking anyone, so that the worker (the audio queue, where level steps go) is not woken by the echo of each step. A
// server that stopped answering reports nothing when it answers again, so while it is silent the watch looks again
// every silentRecheck seconds.
class OutputMuteWatch {
public:
    static constexpr double pollInterval = 1.0;
    static constexpr double silentRecheck = 5.0;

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
    // The sound server as of the last read: ready until a read found otherwise. Main thread.
    Published<SoundServerState> serverState{SoundServerState::ready};
    // Reads now, unless a read is under way, and asks the server itself rather than trusting what the output
    // keeps from its reports (a view that shows the state opens). Main thread.
    void readNow() { poll(true); }

private:
    // `ask`: the server is asked for its state even while the output reads.
    void poll(bool ask = false);
    void schedule();
    // Takes what a read found.
    void apply(bool muted, SoundServerState server);
    void recheckWhileSilent();

    OutputVolume& output_;
    Executor& worker_;
    Executor& main_;
    DelayedTask timer_;
    DelayedTask recheck_;
    std::optional<Subscription> changes_;
    // A change came while a read was under way: read once more when it answers.
    bool readAgain_ = false;
    bool muted_ = false;
    bool reading_ = false;
    Lifetime lifetime_;
};

} // namespace ferlune
