#pragma once

#include "Executor.h"

#include <memory>

namespace ferlune {

// A serial queue without a thread of its own: its tasks run one at a time, in order, on a thread of Qt's shared
// thread pool, which comes back to the pool when the queue runs dry. Qt's raster painter splits large fills and
// image scaling over that same pool unless it already runs on one of its threads, so drawing here costs one
// thread's wake-up per task, where a thread of its own would wake a handful of pool threads for every picture.
// Delayed tasks are timed by `timers` and then queued here. The destructor waits for the task under way and runs
// every task already queued; it must not run on the queue itself.
class PoolQueue final : public Executor {
public:
    explicit PoolQueue(Executor& timers);
    ~PoolQueue() override;

    PoolQueue(const PoolQueue&) = delete;
    PoolQueue& operator=(const PoolQueue&) = delete;

    void async(Task task) override;
    void sync(Task task) override;
    DelayedTask after(double seconds, Task task) override;
    bool isCurrent() const override;

private:
    struct State;

    Executor& timers_;
    // Shared with the pool's work and the timers' tasks, which may outlive the queue.
    std::shared_ptr<State> state_;
};

} // namespace ferlune
