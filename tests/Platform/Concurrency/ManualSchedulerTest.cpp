#include "Platform/Concurrency/ManualScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ferlune {
namespace {

TEST(ManualSchedulerTest, RunsDueTasksInDueOrderWithTiesInScheduleOrder) {
    ManualScheduler scheduler(10);
    std::vector<std::pair<std::string, double>> ran;
    const auto record = [&](std::string name) { return [&, name] { ran.emplace_back(name, scheduler.now()); }; };
    scheduler.after(0.5, record("b"));
    scheduler.after(0.2, record("a"));
    scheduler.after(0.5, [&] {
        record("c")();
        // Work queued by a task runs at that task's time, before later timers.
        scheduler.async(record("d"));
    });
    scheduler.after(0.7, record("e"));
    scheduler.after(2, record("late"));
    scheduler.advance(1);
    const std::vector<std::pair<std::string, double>> expected{
        {"a", 10.2}, {"b", 10.5}, {"c", 10.5}, {"d", 10.5}, {"e", 10.7}};
    EXPECT_EQ(ran, expected);
    EXPECT_DOUBLE_EQ(scheduler.now(), 11);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
}

// A timer re-armed on every frame (the watchdog, the live monitor's throttle) is cancelled thousands of times in
// a run: the cancelled ones must not pile up and keep what their tasks captured alive.
TEST(ManualSchedulerTest, CancelledTimersAreDroppedWithWhatTheyHold) {
    ManualScheduler scheduler;
    auto held = std::make_shared<int>(0);
    bool ranCancelled = false;
    for (int i = 0; i < 1000; ++i) {
        DelayedTask timer = scheduler.after(1, [held, &ranCancelled] { ranCancelled = true; });
        timer.cancel();
        scheduler.async([] {});
        scheduler.runPending();
    }
    EXPECT_EQ(held.use_count(), 1) << "cancelled tasks still hold their captures";
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // Cancelled while others are due: those still run, the cancelled one never does.
    int ran = 0;
    scheduler.after(0.1, [&] { ++ran; });
    DelayedTask dropped = scheduler.after(0.1, [held, &ranCancelled] { ranCancelled = true; });
    scheduler.after(0.2, [&] { ++ran; });
    dropped.cancel();
    scheduler.advance(1);
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(ranCancelled);
    EXPECT_EQ(held.use_count(), 1);
}

} // namespace
} // namespace ferlune
