#include "Platform/Concurrency/MainQueue.h"
#include "Support/TestCoreApplication.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ferlune {
namespace {

class MainQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureTestCoreApplication(); }

    // Runs the event loop until `done` holds; a generous limit keeps a broken queue from hanging the test.
    template <typename Predicate> static bool spinUntil(Predicate done) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(10000);
        // Wakes the loop now and then, for conditions that other threads change without posting anything.
        QTimer tick;
        tick.start(1);
        while (!done() && limit.isActive()) {
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
        return done();
    }
};

TEST_F(MainQueueTest, AsyncIsAlwaysQueuedAndRunsInOrder) {
    MainQueue queue;
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        queue.async([&seen, i] { seen.push_back(i); });
    }
    EXPECT_TRUE(seen.empty()) << "async must not run inside its caller, also on the main thread";
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 5; }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(MainQueueTest, SyncOnTheMainThreadRunsInline) {
    MainQueue queue;
    bool ran = false;
    EXPECT_TRUE(queue.isCurrent());
    queue.sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(MainQueueTest, SyncFromAnotherThreadWaitsForTheMainThread) {
    MainQueue queue;
    std::atomic<bool> ranOnMain = false;
    std::atomic<bool> returned = false;
    std::atomic<bool> currentElsewhere = true;
    std::thread worker([&] {
        currentElsewhere = queue.isCurrent();
        queue.sync([&] { ranOnMain = queue.isCurrent(); });
        returned = true;
    });
    ASSERT_TRUE(spinUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_FALSE(currentElsewhere);
}

TEST_F(MainQueueTest, CancelledDelayedWorkNeverRuns) {
    MainQueue queue;
    std::vector<char> seen;
    DelayedTask cancelled = queue.after(0.001, [&] { seen.push_back('x'); });
    queue.after(0.020, [&] { seen.push_back('b'); });
    queue.after(0.005, [&] { seen.push_back('a'); });
    cancelled.cancel();
    ASSERT_TRUE(spinUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<char>{'a', 'b'}));
}

} // namespace
} // namespace ferlune
