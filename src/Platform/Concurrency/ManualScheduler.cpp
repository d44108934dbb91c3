#include "ManualScheduler.h"

#include <algorithm>

namespace ferlune {

void ManualScheduler::async(Task task) {
    dropCancelled();
    auto flag = std::make_shared<std::atomic<bool>>(false);
    entries_.push_back({now_, nextOrder_++, std::move(task), DelayedTask(flag), false});
}

void ManualScheduler::sync(Task task) {
    runPending();
    task();
}

DelayedTask ManualScheduler::after(double seconds, Task task) {
    dropCancelled();
    auto flag = std::make_shared<std::atomic<bool>>(false);
    DelayedTask handle(flag);
    entries_.push_back({now_ + std::max(0.0, seconds), nextOrder_++, std::move(task), handle, true});
    return handle;
}

bool ManualScheduler::runHereIfIdle(const std::function<Task()>& work) {
    dropCancelled();
    const bool due = std::any_of(entries_.begin(), entries_.end(), [this](const Entry& e) { return e.due <= now_; });
    if (!lends_ || running_ || due) {
        return false;
    }
    running_ = true;
    Task next = work();
    running_ = false;
    if (next) {
        auto flag = std::make_shared<std::atomic<bool>>(false);
        entries_.push_back({now_, --frontOrder_, std::move(next), DelayedTask(flag), false});
    }
    return true;
}

void ManualScheduler::dropCancelled() {
    std::erase_if(entries_, [](const Entry& e) { return e.handle.isCancelled(); });
}

bool ManualScheduler::runNextDue(double until) {
    dropCancelled();
    auto next = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->due <= until &&
            (next == entries_.end() || it->due < next->due || (it->due == next->due && it->order < next->order))) {
            next = it;
        }
    }
    if (next == entries_.end()) {
        return false;
    }
    Entry entry = std::move(*next);
    entries_.erase(next);
    now_ = std::max(now_, entry.due);
    if (entry.handle.claimToRun()) {
        if (entry.timer) {
            ++timersFired_;
        }
        // Restored also when the task throws.
        const struct Running {
            bool& flag;
            bool was;
            ~Running() { flag = was; }
        } running{running_, running_};
        running_ = true;
        entry.task();
    }
    return true;
}

std::size_t ManualScheduler::runPending() {
    std::size_t ran = 0;
    while (runNextDue(now_)) {
        ++ran;
    }
    return ran;
}

void ManualScheduler::advance(double seconds) {
    advanceTo(now_ + seconds);
}

void ManualScheduler::advanceTo(double time) {
    while (runNextDue(time)) {
    }
    now_ = std::max(now_, time);
}

std::size_t ManualScheduler::pendingCount() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle.isCancelled(); }));
}

} // namespace ferlune
