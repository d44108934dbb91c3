#pragma once

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/PollingQueue.h"
#include "Platform/Concurrency/Queues.h"
#include "Platform/Concurrency/SerialQueue.h"

namespace ferlune {

// The running program's queues: the event loop and one thread for each worker role. Their owner declares them
// before every service, so that they go last: a worker queue runs what is still queued when it goes, and that
// work refers to the services.
//
// A new queue is a member here, a name in `Queues`, a line in queues() and, when its work must finish while the
// services are alive, a line in finish().
class ProgramQueues {
public:
    ProgramQueues() = default;
    ProgramQueues(const ProgramQueues&) = delete;
    ProgramQueues& operator=(const ProgramQueues&) = delete;

    Queues queues();
    // Runs what is still queued on the worker queues, in the order their work hands on. At quit, while the
    // services that work refers to are still alive.
    void finish();
    // The touch queue as the trackpads' reader needs it: it reads them on its own thread.
    PollingQueue& touchReader() { return touch_; }

    // How long a queue used now and then keeps its thread after its last task: long enough for the tasks of one
    // slide or one edit to share it.
    static constexpr double seldomUsedIdle = 1.0;

private:
    MainQueue main_;
    PollingQueue touch_{"ferlune-touch"};
    SerialQueue audio_{"ferlune-audio"};
    SerialQueue nowPlaying_{"ferlune-playing"};
    SerialQueue mpris_{"ferlune-mpris"};
    SerialQueue shortcuts_{"ferlune-shortcuts"};
    // Per-application volume is asked for now and then: between uses the queue holds no thread.
    SerialQueue appVolume_{"ferlune-app-volume", seldomUsedIdle};
    SerialQueue media_{"ferlune-media"};
    SerialQueue clipboard_{"ferlune-clipboard"};
    SerialQueue entries_{"ferlune-entries"};
    SerialQueue windows_{"ferlune-windows"};
};

} // namespace ferlune
