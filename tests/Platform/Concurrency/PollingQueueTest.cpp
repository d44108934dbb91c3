#include "Platform/Concurrency/PollingQueue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace ferlune {
namespace {

// A non-blocking pipe: the test writes, the queue reads.
struct Pipe {
    FileDescriptor read;
    FileDescriptor write;

    Pipe() {
        int fds[2] = {-1, -1};
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        read = FileDescriptor(fds[0]);
        write = FileDescriptor(fds[1]);
    }
    void send(std::uint8_t byte) const { ASSERT_EQ(::write(write.get(), &byte, 1), 1); }
};

// Reads every byte the pipe holds into `into`.
void readAll(int fd, std::vector<std::string>& into) {
    std::uint8_t bytes[64];
    ssize_t got = 0;
    while ((got = ::read(fd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            into.push_back("in " + std::to_string(bytes[i]));
        }
    }
}

TEST(PollingQueueTest, TasksRunInOrderOnItsThreadAndTimersFireUnlessCancelled) {
    PollingQueue queue("test");
    std::vector<int> seen;
    for (int i = 0; i < 100; ++i) {
        queue.async([&seen, i] { seen.push_back(i); });
    }
    std::promise<void> fired;
    queue.after(0.001, [&] { fired.set_value(); });
    bool cancelledRan = false;
    queue.after(0.001, [&] { cancelledRan = true; }).cancel();
    fired.get_future().wait();
    bool current = false;
    queue.sync([&] {
        current = queue.isCurrent();
        // Inline on the queue itself, rather than waiting for itself.
        queue.sync([&] { seen.push_back(-1); });
    });
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue.isCurrent());
    ASSERT_EQ(seen.size(), 101u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    }
    EXPECT_FALSE(cancelledRan);
}

// Input that was ready before a task was queued is handled before the task, whichever the queue was doing: asleep
// in poll, or busy with earlier tasks.
TEST(PollingQueueTest, InputReadyBeforeATaskIsHandledBeforeIt) {
    PollingQueue queue("test");
    Pipe pipe;
    std::vector<std::string> order; // touched on the queue only, until the last sync
    queue.sync([&] { queue.watch(pipe.read.get(), [&](short) { readAll(pipe.read.get(), order); }); });
    // From 50 to 60 the queue is held busy by a task, so that input also arrives while it works.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < 200; ++i) {
        pipe.send(static_cast<std::uint8_t>(i));
        queue.async([&order, i] { order.push_back("task " + std::to_string(i)); });
        if (i == 50) {
            queue.async([released] { released.wait(); });
        } else if (i == 60) {
            release.set_value();
        }
    }
    queue.sync([] {});
    for (int i = 0; i < 200; ++i) {
        const auto input = std::find(order.begin(), order.end(), "in " + std::to_string(i));
        const auto task = std::find(order.begin(), order.end(), "task " + std::to_string(i));
        ASSERT_NE(input, order.end()) << i;
        ASSERT_NE(task, order.end()) << i;
        EXPECT_LT(input, task) << i;
    }
    queue.sync([&] { queue.unwatch(pipe.read.get()); });
}

// Watches change while the thread sleeps in poll, from tasks and from inside a handler; a deadline calls the
// handler once with no events.
TEST(PollingQueueTest, WatchesAddedAndRemovedWhilePollingAndDeadlines) {
    PollingQueue queue("test");
    Pipe first;
    Pipe second;
    std::vector<std::string> seen;
    std::atomic<int> handled = 0;
    // The watch comes from another thread while the queue waits in poll with nothing to do.
    queue.async([&] {
        queue.watch(first.read.get(), [&](short events) {
            EXPECT_TRUE(queue.isCurrent());
            EXPECT_NE(events & POLLIN, 0);
            readAll(first.read.get(), seen);
            // Removes itself: this is the last call.
            queue.unwatch(first.read.get());
            ++handled;
        });
    });
    first.send(1);
    while (handled.load() < 1) {
        std::this_thread::yield();
    }
    first.send(2);
    queue.sync([&] {
        queue.watch(second.read.get(), [&](short events) {
            seen.push_back(events == 0 ? "deadline" : "second");
            readAll(second.read.get(), seen);
            ++handled;
        });
        queue.setDeadline(second.read.get(), std::chrono::steady_clock::now());
    });
    while (handled.load() < 2) {
        std::this_thread::yield();
    }
    second.send(3);
    while (handled.load() < 3) {
        std::this_thread::yield();
    }
    queue.sync([&] { queue.unwatch(second.read.get()); });
    second.send(4);
    queue.sync([] {});
    EXPECT_EQ(seen, (std::vector<std::string>{"in 1", "deadline", "second", "in 3"}));
}

TEST(PollingQueueTest, ShutdownRunsQueuedTasksAndNoHandlerOrPendingTimer) {
    Pipe pipe;
    std::vector<int> ran;
    bool timerRan = false;
    int handlerCalls = 0;
    {
        PollingQueue queue("test");
        queue.sync([&] { queue.watch(pipe.read.get(), [&](short) { ++handlerCalls; }); });
        for (int i = 0; i < 10; ++i) {
            queue.async([&ran, i] { ran.push_back(i); });
        }
        queue.after(60, [&] { timerRan = true; });
    }
    // Written after the queue went: nothing reads it.
    pipe.send(1);
    EXPECT_EQ(ran.size(), 10u);
    EXPECT_FALSE(timerRan);
    EXPECT_EQ(handlerCalls, 0);
}

} // namespace
} // namespace ferlune
