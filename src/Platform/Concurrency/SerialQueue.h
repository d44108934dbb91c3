#pragma once

#include "Executor.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace ferlune {

// One thread working through a task list: the touch, audio and now-playing queues. Tasks run one at a time in the
// order they were queued; delayed tasks join the list when their time comes. The destructor runs every task
// already queued, drops the delayed ones that are not yet due, and joins the thread; it must not run on the
// queue itself.
class SerialQueue final : public Executor {
public:
    // `label` names the thread (shown by ps and debuggers; the kernel keeps 15 characters).
    explicit SerialQueue(std::string label);
    ~SerialQueue() override;

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Task task) override;
    void sync(Task task) override;
    DelayedTask after(double seconds, Task task) override;
    bool isCurrent() const override;

    const std::string& label() const { return label_; }

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Delayed {
        Task task;
        DelayedTask handle;
    };

    void run();
    void runGuarded(const Task& task) const;

    std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    // Keyed by due time; equal times keep the order they were scheduled in (multimap inserts at the upper bound).
    std::multimap<TimePoint, Delayed> delayed_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace ferlune
