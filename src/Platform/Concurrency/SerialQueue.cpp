#include "SerialQueue.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace ferlune {

SerialQueue::SerialQueue(std::string label, std::optional<double> idleSeconds) : label_(std::move(label)) {
    if (idleSeconds) {
        idle_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(std::max(*idleSeconds, 0.0)));
    }
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SerialQueue::startLocked() {
    if (thread_.joinable() && !ended_) {
        return;
    }
    if (ended_) {
        // It gave up the lock for the last time before it said it ended: joining under the lock waits for nothing
        // but the thread's own return.
        thread_.join();
        ended_ = false;
    }
    ++threadsStarted_;
    thread_ = std::thread([this] {
        threadID_.store(std::this_thread::get_id());
        run();
    });
    // Thread names are limited to 16 bytes including the terminator; a failure only loses the name.
    const std::string shortName = label_.substr(0, 15);
    pthread_setname_np(thread_.native_handle(), shortName.c_str());
}

void SerialQueue::async(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        startLocked();
    }
    wake_.notify_one();
}

void SerialQueue::sync(Task task) {
    postAndWait(std::move(task));
}

DelayedTask SerialQueue::after(double seconds, Task task) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    DelayedTask handle(flag);
    const auto delay = std::chrono::duration<double>(seconds > 0 ? seconds : 0);
    const TimePoint due =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(delay);
    {
        std::lock_guard lock(mutex_);
        delayed_.emplace(due, Delayed{std::move(task), handle});
        startLocked();
    }
    wake_.notify_one();
    return handle;
}

void SerialQueue::drain() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable() || ended_) {
            return;
        }
    }
    sync([] {});
}

bool SerialQueue::hasThread() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable() && !ended_;
}

int SerialQueue::threadsStarted() const {
    std::lock_guard lock(mutex_);
    return threadsStarted_;
}

bool SerialQueue::isCurrent() const {
    const std::thread::id self = std::this_thread::get_id();
    return self == threadID_.load() || self == lentTo_.load();
}

bool SerialQueue::runHereIfIdle(const std::function<Task()>& work) {
    {
        std::lock_guard lock(mutex_);
        const bool due = !delayed_.empty() && delayed_.begin()->first <= std::chrono::steady_clock::now();
        if (running_ || lent_ || stopping_ || !tasks_.empty() || due || isCurrent()) {
            return false;
        }
        lent_ = true;
        lentTo_.store(std::this_thread::get_id());
    }
    Task next;
    runGuarded([&] { next = work(); });
    {
        std::lock_guard lock(mutex_);
        lent_ = false;
        lentTo_.store(std::thread::id());
        if (next) {
            tasks_.push_front(std::move(next));
        }
        if (!tasks_.empty() || !delayed_.empty()) {
            startLocked();
        }
    }
    wake_.notify_all();
    return true;
}

void SerialQueue::runGuarded(const Task& task) const {
    // An exception escaping the thread would end the program; one failed task must not stop the queue.
    try {
        task();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: a queued task failed: %s\n", label_.c_str(), error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: a queued task failed\n", label_.c_str());
    }
}

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const TimePoint now = std::chrono::steady_clock::now();
        // A queue that is going away finishes the work already queued but starts no delayed work: a time-out
        // falling due during shutdown would reach services that are already gone.
        while (!stopping_ && !delayed_.empty() && delayed_.begin()->first <= now) {
            Delayed due = std::move(delayed_.begin()->second);
            delayed_.erase(delayed_.begin());
            if (!due.handle.isCancelled()) {
                tasks_.push_back([task = std::move(due.task), handle = due.handle] {
                    // Cancelling stays possible until the task actually starts.
                    if (handle.claimToRun()) {
                        task();
                    }
                });
            }
        }
        if (lent_) {
            // The queue's place is lent to another thread: what is queued meanwhile waits for it to return.
            wake_.wait(lock);
            continue;
        }
        if (!tasks_.empty()) {
            Task task = std::move(tasks_.front());
            tasks_.pop_front();
            running_ = true;
            lock.unlock();
            runGuarded(task);
            lock.lock();
            running_ = false;
            continue;
        }
        if (stopping_) {
            return;
        }
        if (delayed_.empty() && idle_) {
            if (!wake_.wait_for(lock, *idle_, [this] { return stopping_ || !tasks_.empty() || !delayed_.empty(); })) {
                // Nothing came for the idle time: the thread ends, and the next task starts another. Its id may be
                // reused by any thread from now on.
                threadID_.store(std::thread::id());
                ended_ = true;
                return;
            }
        } else if (delayed_.empty()) {
            wake_.wait(lock);
        } else {
            wake_.wait_until(lock, delayed_.begin()->first);
        }
    }
}

} // namespace ferlune
