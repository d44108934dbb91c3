#pragma once

#include "Clock.h"
#include "Executor.h"

#include <cstdint>
#include <vector>

namespace ferlune {

// An executor and clock for tests: nothing runs until the test says so, and time moves only by advance().
// Tasks queued with async run at the current time, delayed ones when advance() reaches their due time, in due
// order (ties in the order they were scheduled). Tasks cancelled before they ran are dropped at the next
// scheduling or run, with what they hold.
class ManualScheduler final : public Executor, public Clock {
public:
    explicit ManualScheduler(double start = 0) : now_(start) {}

    void async(Task task) override;
    void sync(Task task) override;
    DelayedTask after(double seconds, Task task) override;
    bool isCurrent() const override { return true; }
    // Lends its place only when the test allows it (setLends) and nothing is due now and none of its tasks runs;
    // the task the work returns goes ahead of everything queued meanwhile.
    bool runHereIfIdle(const std::function<Task()>& work) override;
    // Whether runHereIfIdle may lend the scheduler's place; off at first, as with an executor that cannot.
    void setLends(bool lends) { lends_ = lends; }
    double now() const override { return now_; }

    // Run every task due now, including ones they queue in turn. Returns how many ran.
    std::size_t runPending();
    // Move time forward by `seconds`, running each task when its due time comes.
    void advance(double seconds);
    // Move time to `time` (never backward).
    void advanceTo(double time);
    // Tasks waiting, cancelled ones excluded.
    std::size_t pendingCount() const;
    // Tasks given with after() that have run: the timer firings, for counting the wake-ups of an idle program.
    std::size_t timersFired() const { return timersFired_; }

private:
    struct Entry {
        double due;
        std::uint64_t order;
        Task task;
        DelayedTask handle;
        bool timer;
    };
    bool runNextDue(double until);
    // Forgets timers cancelled before they ran, with what their tasks hold, so that a timer re-armed on every
    // frame leaves no trail behind it.
    void dropCancelled();

    // Tasks queued with async and after take orders from here up; tasks left by lent work, which go ahead of them,
    // from here down.
    static constexpr std::uint64_t firstOrder = std::uint64_t{1} << 62;

    double now_;
    std::uint64_t nextOrder_ = firstOrder;
    std::uint64_t frontOrder_ = firstOrder;
    bool lends_ = false;
    bool running_ = false;
    std::vector<Entry> entries_;
    std::size_t timersFired_ = 0;
};

} // namespace ferlune
