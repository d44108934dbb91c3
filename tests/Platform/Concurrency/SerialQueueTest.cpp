#include "Platform/Concurrency/SerialQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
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

// The program's threads, as the kernel lists them.
std::size_t threadCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

TEST(SerialQueueTest, AQueueCostsNoThreadUntilItsFirstTask) {
    const std::size_t before = threadCount();
    {
        SerialQueue unused("unused");
        unused.drain();
        EXPECT_FALSE(unused.isCurrent());
        EXPECT_EQ(threadCount(), before) << "made, drained and destroyed without a thread";
    }
    SerialQueue queue("test");
    EXPECT_EQ(threadCount(), before);
    // A delayed task starts the thread too, so that it comes due.
    std::promise<bool> ran;
    const DelayedTask handle = queue.after(0, [&] { ran.set_value(queue.isCurrent()); });
    EXPECT_EQ(threadCount(), before + 1);
    EXPECT_TRUE(ran.get_future().get()) << "it runs on the queue's own thread";
    queue.async([] {});
    queue.drain();
    EXPECT_EQ(threadCount(), before + 1) << "one thread for every task";
}

TEST(SerialQueueTest, AnIdleQueueLetsItsThreadEndAndStartsAnotherForTheNextTask) {
    SerialQueue queue("test", 0.0);
    std::vector<int> seen; // touched only on the queue until sync returns
    queue.async([&] { seen.push_back(1); });
    queue.sync([&] { seen.push_back(queue.isCurrent() ? 2 : -2); });
    // With no idle time the thread ends as soon as its list is empty; nothing else is waited for.
    while (queue.hasThread()) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(queue.isCurrent()) << "the ended thread's id is no longer the queue's";
    // The thread may already have ended between the first two tasks, so count from here.
    const auto started = queue.threadsStarted();
    queue.drain();
    EXPECT_EQ(queue.threadsStarted(), started) << "draining an idle queue starts no thread";

    std::promise<bool> onQueue;
    queue.after(0, [&] { onQueue.set_value(queue.isCurrent()); });
    EXPECT_TRUE(onQueue.get_future().get()) << "a delayed task brings the thread back";
    // The thread may end again between the two tasks: each starts one if it has to.
    queue.sync([&] { seen.push_back(3); });
    EXPECT_GE(queue.threadsStarted(), 2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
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

// The queue's thread marks itself idle just after the task `sync` waited for has returned: a lend asked for in
// that moment is refused, as it should be. Asks again until the queue is idle, within a generous limit.
bool lendWhenIdle(SerialQueue& queue, const std::function<Executor::Task()>& work) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!queue.runHereIfIdle(work)) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(SerialQueueTest, AnIdleQueueLendsItsPlaceAndItsLeftTaskGoesAheadOfWorkQueuedMeanwhile) {
    struct Case {
        const char* name;
        std::optional<double> idleSeconds;
        bool startThread;
    };
    const Case cases[] = {
        {"never started", std::nullopt, false},
        {"asleep between tasks", std::nullopt, true},
        {"its thread ended when idle", 0.0, true},
    };
    for (const Case& c : cases) {
        SerialQueue queue("test", c.idleSeconds);
        if (c.startThread) {
            queue.sync([] {});
        }
        std::vector<int> seen; // touched by the lent work, then only on the queue until drain returns
        bool current = false;
        std::thread::id ranOn;
        const bool lent = lendWhenIdle(queue, [&]() -> Executor::Task {
            ranOn = std::this_thread::get_id();
            current = queue.isCurrent();
            seen.push_back(0);
            // Queued while the place is lent: it waits, and comes after the task left behind.
            queue.async([&] { seen.push_back(2); });
            return [&] { seen.push_back(1); };
        });
        queue.drain();
        EXPECT_TRUE(lent) << c.name;
        EXPECT_EQ(ranOn, std::this_thread::get_id()) << c.name << ": the work runs on the caller's thread";
        EXPECT_TRUE(current) << c.name;
        EXPECT_FALSE(queue.isCurrent()) << c.name << ": only while the work runs";
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2})) << c.name;
    }
}

TEST(SerialQueueTest, ABusyQueueLendsNothing) {
    SerialQueue queue("test");
    std::promise<void> gate;
    std::promise<void> started;
    queue.async([&] {
        started.set_value();
        gate.get_future().wait();
    });
    started.get_future().wait();
    int called = 0;
    const auto work = [&]() -> Executor::Task {
        ++called;
        return {};
    };
    EXPECT_FALSE(queue.runHereIfIdle(work)) << "a task is running";
    queue.async([] {});
    gate.set_value();
    // The queued task may or may not have run by now; one queued behind a task that waits surely has not.
    std::promise<void> secondGate;
    queue.async([&] { secondGate.get_future().wait(); });
    queue.async([] {});
    EXPECT_FALSE(queue.runHereIfIdle(work)) << "a task is running or queued";
    bool fromTheQueue = true;
    secondGate.set_value();
    queue.sync([&] { fromTheQueue = queue.runHereIfIdle(work); });
    EXPECT_FALSE(fromTheQueue) << "the queue's own task is running";
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(lendWhenIdle(queue, work)) << "idle again";
    EXPECT_EQ(called, 1);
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
