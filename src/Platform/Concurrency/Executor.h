#pragma once

#include "Lifetime.h"

#include <atomic>
#include <functional>
#include <memory>

namespace ferlune {

// Handle of work scheduled with Executor::after. Cancelling is safe from any thread, any number of times; work
// that has been cancelled before it started never runs.
class DelayedTask {
public:
    DelayedTask() = default;
    explicit DelayedTask(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}

    void cancel() const {
        if (cancelled_) {
            cancelled_->store(true);
        }
    }
    bool isCancelled() const { return !cancelled_ || cancelled_->load(); }
    // Called by the executor as the work starts: true, and the handle counts as cancelled from then on, unless it
    // was cancelled first. Work runs at most once, and cancelling it after it started does nothing.
    bool claimToRun() const { return cancelled_ && !cancelled_->exchange(true); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

// A serial place where work runs: the main queue, the touch queue, the audio queue, or a test's manual scheduler.
// Tasks given to one executor run one at a time, in the order they were given.
class Executor {
public:
    using Task = std::function<void()>;

    virtual ~Executor() = default;

    // Queue `task` and return at once.
    virtual void async(Task task) = 0;
    // Run `task` after every task queued before it and wait for it; on the executor itself it runs inline.
    virtual void sync(Task task) = 0;
    // Run `task` after `seconds` unless cancelled first.
    virtual DelayedTask after(double seconds, Task task) = 0;
    // Whether the calling code is running on this executor.
    virtual bool isCurrent() const = 0;
    // Runs `work` at once on the calling thread in this executor's place, when nothing is queued here and nothing
    // runs: nothing else of the executor runs meanwhile, isCurrent() is true inside it, and the task `work` returns
    // (when it returns one) runs next on the executor, before anything queued meanwhile. It spares work that must
    // start soon a hop to the executor's thread. False, and `work` not called, when the executor is busy or cannot
    // lend its place (the default).
    virtual bool runHereIfIdle(const std::function<Task()>& work);

    // `task`, queued as with async, runs only if the lifetime of its object still lasts when its turn comes.
    void post(Lifetime::Token lifetime, Task task);
    // `task` after `seconds`, as with after, only if the lifetime still lasts then.
    DelayedTask postAfter(double seconds, Lifetime::Token lifetime, Task task);

protected:
    // sync for an executor that runs tasks on a thread of its own: inline when called there, since waiting for
    // itself would never end; else queued with async and waited for.
    void postAndWait(Task task);
};

} // namespace ferlune
