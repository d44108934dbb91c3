#include "Platform/Concurrency/SerialQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ferlune {
namespace {

TEST(SerialQueueTest, QueuedWorkRunsInOrderAndSyncDrainsIt) {
    SerialQueue queue("test");
    std::vector<int> seen; // touched only on the queue until sync returns
    for (int i = 0; i < 200; ++i) {
        queue.async([&seen, i] { seen.push_back(i); });
    }
    queue.sync([&seen] { seen.push_back(-1); });
    ASSERT_EQ(seen.size(), 201u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(seen.back(), -1);
}

TEST(SerialQueueTest, WorkFromSeveralThreadsNeverOverlaps) {
    SerialQueue queue("test");
    int inside = 0;
    int overlaps = 0;
    int total = 0;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                queue.async([&] {
                    if (++inside != 1) {
                        ++overlaps;
                    }
                    ++total;
                    --inside;
                });
            }
        });
    }
    for (auto& producer : producers) {
        producer.join();
    }
    queue.sync([] {});
    EXPECT_EQ(total, 400);
    EXPECT_EQ(overlaps, 0);
}

TEST(SerialQueueTest, SyncOnTheQueueItselfRunsInline) {
    SerialQueue queue("test");
    bool ranInline = false;
    bool current = false;
    queue.sync([&] {
        current = queue.isCurrent();
        queue.sync([&] { ranInline = true; });
    });
    EXPECT_TRUE(current);
    EXPECT_TRUE(ranInline);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueueTest, DelayedWorkRunsInDueOrderAndCancelledWorkNever) {
    SerialQueue queue("test");
    std::vector<char> seen;
    std::promise<void> last;
    DelayedTask cancelled = queue.after(0.005, [&] { seen.push_back('x'); });
    queue.after(0.030, [&] {
        seen.push_back('b');
        last.set_value();
    });
    queue.after(0.010, [&] { seen.push_back('a'); });
    cancelled.cancel();
    last.get_future().wait();
    queue.sync([] {});
    EXPECT_EQ(seen, (std::vector<char>{'a', 'b'}));
    EXPECT_TRUE(cancelled.isCancelled());
}

TEST(SerialQueueTest, AThrowingTaskNeitherEndsTheQueueNorStrandsAWaiter) {
    SerialQueue queue("test");
    queue.async([] { throw std::runtime_error("queued"); });
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("waited for"); }), std::runtime_error);
    bool ran = false;
    queue.sync([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(SerialQueueTest, DestroyingRunsWorkAlreadyQueued) {
    int ran = 0;
    {
        SerialQueue queue("test");
        for (int i = 0; i < 10; ++i) {
            queue.async([&ran] { ++ran; });
        }
    }
    EXPECT_EQ(ran, 10);
}

} // namespace
} // namespace ferlune
