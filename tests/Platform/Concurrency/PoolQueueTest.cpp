#include "Platform/Concurrency/PoolQueue.h"
#include "Platform/Concurrency/ManualScheduler.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ferlune {
namespace {

// Tasks from several threads run one at a time, in the order each thread queued them, on threads of Qt's pool,
// and the queue knows its own tasks.
TEST(PoolQueueTest, TasksRunOneAtATimeInOrderOnThePoolsThreads) {
    ManualScheduler timers;
    PoolQueue queue(timers);
    std::atomic<int> inside = 0;
    int overlaps = 0;
    bool onPool = true;
    bool current = true;
    std::vector<std::vector<int>> seen(3); // touched only on the queue until sync returns
    std::vector<std::thread> producers;
    for (int p = 0; p < 3; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < 200; ++i) {
                queue.async([&, p, i] {
                    if (++inside != 1) {
                        ++overlaps;
                    }
                    seen[static_cast<std::size_t>(p)].push_back(i);
                    onPool = onPool && QThreadPool::globalInstance()->contains(QThread::currentThread());
                    current = current && queue.isCurrent();
                    --inside;
                });
            }
        });
    }
    for (auto& producer : producers) {
        producer.join();
    }
    queue.sync([] {});
    EXPECT_EQ(overlaps, 0);
    EXPECT_TRUE(onPool);
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue.isCurrent());
    for (const auto& list : seen) {
        ASSERT_EQ(list.size(), 200u);
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(list[static_cast<std::size_t>(i)], i);
        }
    }
}

TEST(PoolQueueTest, AFailingTaskDoesNotStopTheQueueAndSyncInsideRunsInline) {
    ManualScheduler timers;
    PoolQueue queue(timers);
    queue.async([] { throw std::runtime_error("broken"); });
    bool ranInline = false;
    queue.sync([&] { queue.sync([&] { ranInline = true; }); });
    EXPECT_TRUE(ranInline);
}

TEST(PoolQueueTest, DelayedTasksComeWhenTheirTimerFiresUnlessCancelledOrTheQueueIsGone) {
    ManualScheduler timers;
    std::atomic<int> due = 0;
    std::atomic<int> cancelled = 0;
    std::atomic<int> orphaned = 0;
    {
        PoolQueue queue(timers);
        std::promise<bool> ranHere;
        queue.after(1, [&] {
            ++due;
            ranHere.set_value(queue.isCurrent());
        });
        const DelayedTask cancel = queue.after(1, [&] { ++cancelled; });
        cancel.cancel();
        queue.after(5, [&] { ++orphaned; });
        timers.advance(0.5);
        queue.sync([] {});
        EXPECT_EQ(due, 0) << "not before its time";
        timers.advance(0.5);
        EXPECT_TRUE(ranHere.get_future().get());
        queue.sync([] {});
    }
    timers.advance(10);
    EXPECT_EQ(due, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(orphaned, 0) << "the queue went first";
}

TEST(PoolQueueTest, GoingAwayRunsWhatIsQueued) {
    ManualScheduler timers;
    std::atomic<int> ran = 0;
    {
        PoolQueue queue(timers);
        for (int i = 0; i < 50; ++i) {
            queue.async([&] { ++ran; });
        }
    }
    EXPECT_EQ(ran, 50);
}

} // namespace
} // namespace ferlune
