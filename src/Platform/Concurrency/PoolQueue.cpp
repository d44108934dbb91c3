#include "PoolQueue.h"

#include <QThreadPool>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>

namespace ferlune {

namespace {

// The queue whose tasks the calling thread is running now, if any.
thread_local const void* runningQueue = nullptr;

} // namespace

struct PoolQueue::State {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Task> tasks;
    // A pool thread is working through the tasks.
    bool draining = false;
    bool closed = false;

    // On a pool thread: runs the tasks until there are none.
    void drain() {
        runningQueue = this;
        std::unique_lock lock(mutex);
        while (!tasks.empty()) {
            Task task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            // An exception escaping would end the program; one failed task must not stop the queue.
            try {
                task();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "pool queue: a queued task failed: %s\n", error.what());
            } catch (...) {
                std::fprintf(stderr, "pool queue: a queued task failed\n");
            }
            lock.lock();
        }
        draining = false;
        runningQueue = nullptr;
        idle.notify_all();
    }
};

PoolQueue::PoolQueue(Executor& timers) : timers_(timers), state_(std::make_shared<State>()) {}

PoolQueue::~PoolQueue() {
    std::unique_lock lock(state_->mutex);
    state_->closed = true;
    state_->idle.wait(lock, [this] { return !state_->draining; });
}

void PoolQueue::async(Task task) {
    const std::shared_ptr<State> state = state_;
    std::lock_guard lock(state->mutex);
    state->tasks.push_back(std::move(task));
    if (!state->draining) {
        state->draining = true;
        QThreadPool::globalInstance()->start([state] { state->drain(); });
    }
}

void PoolQueue::sync(Task task) {
    postAndWait(std::move(task));
}

DelayedTask PoolQueue::after(double seconds, Task task) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    DelayedTask handle(flag);
    std::weak_ptr<State> weak = state_;
    // Cancelling stays possible until the task starts here; a queue gone by then drops it.
    static_cast<void>(timers_.after(seconds, [weak, handle, task = std::move(task)] {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || handle.isCancelled()) {
            return;
        }
        std::lock_guard lock(state->mutex);
        if (state->closed) {
            return;
        }
        state->tasks.push_back([handle, task] {
            if (handle.claimToRun()) {
                task();
            }
        });
        if (!state->draining) {
            state->draining = true;
            QThreadPool::globalInstance()->start([state] { state->drain(); });
        }
    }));
    return handle;
}

bool PoolQueue::isCurrent() const {
    return runningQueue == state_.get();
}

} // namespace ferlune
