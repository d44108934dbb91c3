#pragma once

#include "Executor.h"
#include "GestureCore/FileDescriptor.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace ferlune {

// A serial queue whose thread also reads descriptors: between tasks it sleeps in one poll() over the descriptors it
// watches and its own wake-up descriptor, so that input on a watched descriptor costs one wake-up of one thread,
// with no hop to another. The touch queue is one: it reads the trackpads itself.
//
// Tasks run one at a time in the order they were queued, interleaved with the watched descriptors' handlers:
// input that was ready before a task was queued is handled before that task runs. Delayed tasks join the list when
// their time comes. The destructor runs every task already queued, drops the delayed ones that are not yet due and
// every watch, and joins the thread; it must not run on the queue itself.
class PollingQueue final : public Executor {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Called on the queue with what poll() reported for the descriptor (POLLIN, POLLERR, POLLHUP ...), or with 0 when
    // the watch's deadline has passed.
    using Ready = std::function<void(short events)>;

    // `label` names the thread (shown by ps and debuggers; the kernel keeps 15 characters).
    explicit PollingQueue(std::string label);
    ~PollingQueue() override;

    PollingQueue(const PollingQueue&) = delete;
    PollingQueue& operator=(const PollingQueue&) = delete;

    void async(Task task) override;
    void sync(Task task) override;
    DelayedTask after(double seconds, Task task) override;
    bool isCurrent() const override;

    // On the queue only. Watches `fd` (kept open by the caller until unwatch) for input from the next poll on;
    // replaces an earlier watch of the same descriptor. The handler must read what is ready, or unwatch: a
    // descriptor left ready or in error is reported again at once.
    void watch(int fd, Ready ready);
    // On the queue only; the handler is not called again, even when it is the one running now.
    void unwatch(int fd);
    // On the queue only: calls the watch's handler with 0 once `at` has passed (and no sooner than its next poll),
    // unless set again first; TimePoint::max() for none. It costs nothing until then: no task, no allocation.
    void setDeadline(int fd, TimePoint at);
    // On the queue only: the time, read at most once for the handlers of one poll. A handler that times its own
    // deadline takes the time here, and when no task runs before the next poll its timeout is counted from the same
    // reading: it starts later than that reading, so the deadline is never met early, and the poll's whole
    // milliseconds cover the handlers' few microseconds. One clock read serves a frame's reader and its poll.
    TimePoint now() {
        if (handlersTime_ == TimePoint{}) {
            handlersTime_ = std::chrono::steady_clock::now();
        }
        return handlersTime_;
    }

    const std::string& label() const { return label_; }
    // False when the thread's wake-up descriptor could not be made: tasks still run, but nothing is watched.
    bool canWatch() const { return static_cast<bool>(wake_); }

private:
    struct Delayed {
        Task task;
        DelayedTask handle;
    };
    struct Watch {
        int fd = -1;
        Ready ready;
        TimePoint deadline = TimePoint::max();
    };

    void run();
    // Under the lock: moves the queued tasks and the delayed ones due by `now` (read here when it is unset and
    // something is delayed) to `running_`, and notes the next delayed time. True when the queue is stopping.
    bool takeTasks(TimePoint& now);
    // Waits in poll() until a watched descriptor or the wake-up is ready or `timeout` ms pass, and calls the
    // handlers.
    void pollOnce(int timeout);
    int timeoutUntil(TimePoint due, TimePoint now) const;
    void wakeUp();

    std::string label_;
    FileDescriptor wake_;

    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::deque<Task> tasks_;
    std::multimap<TimePoint, Delayed> delayed_;
    bool stopping_ = false;
    // Set, under mutex_, by whatever changes the fields above; the thread takes the lock only when it finds it set,
    // so that a turn for input alone locks nothing.
    std::atomic<bool> posted_ = false;
    // The thread sleeps in poll(), or is about to: a new task must write the wake-up descriptor. The thread sets it
    // and then looks at `posted_`; a poster sets `posted_` and then takes this: one of the two sees the other.
    std::atomic<bool> sleeping_ = false;

    // The queue thread's own: the tasks taken from `tasks_` for this turn, the earliest delayed task's time as of
    // the last look, the watches and their pollfds (the wake-up first), rebuilt when the watches change.
    std::deque<Task> running_;
    TimePoint nextDelayed_ = TimePoint::max();
    // `stopping_` as of the last look: the thread ends once it has run what was queued.
    bool stopSeen_ = false;
    std::vector<Watch> watches_;
    std::vector<pollfd> pollfds_;
    bool watchesChanged_ = false;
    // The time the handlers of the last poll read through now(); unset when they read none or a task ran since.
    TimePoint handlersTime_{};

    std::thread thread_;
};

} // namespace ferlune
