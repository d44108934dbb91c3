#pragma once

#include "StepTrace.h"

#include "Platform/Concurrency/Executor.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace ferlune::bench {

// An executor in front of a real queue that carries the frame's trace from the code that queues work to the
// work itself, stamps the queue's slot of the trace when the work starts, and counts the tasks that frames
// caused. Timers carry no trace: nothing a frame does waits on one before its effect.
class TracingExecutor final : public Executor {
public:
    using Slot = Nanos StepTrace::*;
    // Called after each traced task with its trace and its start and end.
    using TaskHook = std::function<void(const StepTrace&, Nanos start, Nanos end)>;

    // `queuedSlot`, when given, takes the time the work was queued, stamped with `slot`.
    TracingExecutor(Executor& inner, Slot slot, TaskHook hook = {}, Slot queuedSlot = nullptr)
        : inner_(inner), slot_(slot), queuedSlot_(queuedSlot), hook_(std::move(hook)) {}

    void async(Task task) override { inner_.async(wrap(std::move(task))); }
    void sync(Task task) override { inner_.sync(wrap(std::move(task))); }
    DelayedTask after(double seconds, Task task) override {
        return inner_.after(seconds, [task = std::move(task)] {
            const StepTrace saved = currentTrace;
            currentTrace = {};
            task();
            currentTrace = saved;
        });
    }
    bool isCurrent() const override { return inner_.isCurrent(); }
    // The lent work is stamped as reaching this queue where it starts; the task it leaves runs here as any other.
    bool runHereIfIdle(const std::function<Task()>& work) override {
        return inner_.runHereIfIdle([&]() -> Task {
            const StepTrace saved = currentTrace;
            if (currentTrace.traced() && currentTrace.*slot_ == 0) {
                currentTrace.*slot_ = monotonicNow();
            }
            Task next = work();
            if (next) {
                next = wrap(std::move(next));
            }
            currentTrace = saved;
            return next;
        });
    }

    // Tasks run so far that a frame led to.
    std::uint64_t tracedTasks() const { return tracedTasks_.load(); }
    // Tasks run so far, whatever led to them (timers left out).
    std::uint64_t tasks() const { return tasks_.load(); }

private:
    Task wrap(Task task) {
        const Nanos queued = currentTrace.traced() && queuedSlot_ != nullptr ? monotonicNow() : 0;
        return [this, trace = currentTrace, queued, task = std::move(task)] {
            const StepTrace saved = currentTrace;
            currentTrace = trace;
            const Nanos start = trace.traced() ? monotonicNow() : 0;
            if (trace.traced() && currentTrace.*slot_ == 0) {
                currentTrace.*slot_ = start;
                if (queuedSlot_ != nullptr) {
                    currentTrace.*queuedSlot_ = queued;
                }
            }
            task();
            tasks_.fetch_add(1);
            if (trace.traced()) {
                tracedTasks_.fetch_add(1);
                if (hook_) {
                    hook_(currentTrace, start, monotonicNow());
                }
            }
            currentTrace = saved;
        };
    }

    Executor& inner_;
    Slot slot_;
    Slot queuedSlot_;
    TaskHook hook_;
    std::atomic<std::uint64_t> tracedTasks_ = 0;
    std::atomic<std::uint64_t> tasks_ = 0;
};

} // namespace ferlune::bench
