#pragma once

#include "Executor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ferlune {

// One thread working through a task list: the touch, audio and now-playing queues. Tasks run one at a time in the
// order they were queued; delayed tasks join the list when their time comes. The thread starts with the first
// task, so that a queue nothing is asked of costs no thread. A queue given an idle time lets its thread end once it
// has had nothing to do for that long, and starts another with the next task: for work that comes seldom (the
// favourites file, per-application volume). The destructor runs every task already queued, drops the delayed ones
// that are not yet due, and joins the thread; it must not run on the queue itself.
class SerialQueue final : public Executor {
public:
    // `label` names the thread (shown by ps and debuggers; the kernel keeps 15 characters). `idleSeconds`: how long
    // the thread waits for work before it ends; none: it stays until the queue goes.
    explicit SerialQueue(std::string label, std::optional<double> idleSeconds = std::nullopt);
    ~SerialQueue() override;

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task task) override;
    void sync(Task task) override;
    DelayedTask after(double seconds, Task task) override;
    bool isCurrent() const override;
    // Lends the queue's place while its thread has no task to run and none is due (the thread may be asleep or
    // gone after its idle time); the queue's thread takes no task until the work returns.
    bool runHereIfIdle(const std::function<Task()>& work) override;
    // Waits until every task queued so far has run; returns at once when nothing was ever queued.
    void drain();

    const std::string& label() const { return label_; }
    // Whether the queue has a thread now. Any thread.
    bool hasThread() const;
    // How many threads the queue has started so far.
    int threadsStarted() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Delayed {
        Task task;
        DelayedTask handle;
    };

    void run();
    void runGuarded(const Task& task) const;
    // Starts the thread if it is not running yet. With mutex_ held.
    void startLocked();

    std::string label_;
    std::optional<std::chrono::nanoseconds> idle_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    // Keyed by due time; equal times keep the order they were scheduled in (multimap inserts at the upper bound).
    std::multimap<TimePoint, Delayed> delayed_;
    bool stopping_ = false;
    // The thread is running a task.
    bool running_ = false;
    // runHereIfIdle's work is running on the thread that called it.
    bool lent_ = false;
    // The thread ended after it was idle; it is joined before the next one starts.
    bool ended_ = false;
    int threadsStarted_ = 0;
    std::thread thread_;
    // The thread's id once it runs; read by isCurrent() from any thread.
    std::atomic<std::thread::id> threadID_;
    // The thread running runHereIfIdle's work, while it does.
    std::atomic<std::thread::id> lentTo_;
};

} // namespace ferlune
