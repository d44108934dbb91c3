#include "Core/LivePublisher.h"

#include "CoordinatorHarness.h"
#include "CoordinatorSettings.h"

#include "GestureCore/GestureEngine.h"
#include "Platform/Concurrency/ManualScheduler.h"

#include <gtest/gtest.h>

#include <memory>

namespace ferlune {
namespace {

class LivePublisherTest : public ::testing::Test {
protected:
    LivePublisherTest() { publisher->setEnabled(true); }

    // A frame `dt` seconds after the last one, with one finger at `x` or none; answers how many snapshots the main
    // queue received for it.
    std::size_t frame(double dt, std::optional<double> x) {
        time += dt;
        std::vector<TouchPoint> touches;
        if (x) {
            touches.push_back(TouchPoint{1, *x, 37, 5});
        }
        publisher->frame(touches, time, engine, device);
        return main.runPending();
    }

    ManualScheduler main;
    Published<LiveSnapshot> live{LiveSnapshot{}};
    std::unique_ptr<LivePublisher> publisher = std::make_unique<LivePublisher>(live, main);
    GestureEngine engine;
    TouchDevice device{"usb", 150, 90, 12, false};
    double time = 100;
};

TEST_F(LivePublisherTest, SendsAtMostThirtyASecondButEveryLift) {
    struct Row {
        double dt;
        std::optional<double> x;
        std::size_t sent;
        const char* why;
    };
    const Row rows[] = {
        {1, 10, 1, "the first frame"},
        {0.01, 11, 0, "too soon"},
        {0.02, 12, 0, "still within 1/30 s of the last one sent"},
        {0.01, 13, 1, "1/30 s passed"},
        {0.001, std::nullopt, 1, "a lift is always sent"},
        {0.001, 14, 0, "too soon after the lift"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(frame(row.dt, row.x), row.sent) << row.why;
    }
    EXPECT_TRUE(live.value().touches.empty()) << "the lift shows";
    EXPECT_EQ(live.value().width, 150);
    EXPECT_TRUE(live.value().external);
}

TEST_F(LivePublisherTest, NothingIsSentWhileNoViewWatches) {
    publisher->setEnabled(false);
    EXPECT_EQ(frame(1, 10), 0u);
    EXPECT_EQ(frame(1, std::nullopt), 0u);
    publisher->setEnabled(true);
    EXPECT_EQ(frame(1, 10), 1u);
}

TEST_F(LivePublisherTest, AnEqualSnapshotIsSentAgainOnlyAfterTheMainThreadChangedLive) {
    int notices = 0;
    const Subscription counting = live.subscribe([&](const LiveSnapshot&) { ++notices; });
    EXPECT_EQ(frame(1, 10), 1u);
    EXPECT_EQ(frame(1, 10), 0u) << "equal to the last one sent";
    EXPECT_EQ(notices, 1);

    publisher->showSurface(124.8, 76.8);
    EXPECT_EQ(live.value().width, 124.8);
    ASSERT_EQ(live.value().touches.size(), 1u) << "only the surface changes";
    publisher->forgetSent();
    EXPECT_EQ(frame(1, 10), 1u);
    EXPECT_EQ(live.value().width, 150);
    EXPECT_EQ(notices, 3);

    // Sent after a forget while `live` already holds it: the main thread drops it without a notice.
    publisher->forgetSent();
    EXPECT_EQ(frame(1, 10), 1u);
    EXPECT_EQ(notices, 3);
}

TEST_F(LivePublisherTest, ASnapshotQueuedBeforeThePublisherWentAwayChangesNothing) {
    time += 1;
    publisher->frame({TouchPoint{1, 10, 37, 5}}, time, engine, device);
    publisher.reset();
    main.runPending();
    EXPECT_EQ(live.value(), LiveSnapshot{});
}

// The live monitor's snapshots as the coordinator sends them, on the simulated desktop.
class LivePublisherInCoordinatorTest : public ::testing::Test {
protected:
    CoordinatorHarness h;
};

TEST_F(LivePublisherInCoordinatorTest, AFrameWithoutEventsPostsNothingToTheMainQueue) {
    h.start(nullptr, withEdge(Edge::right, ActionConfig(ActionKind::volume)));
    h.coordinator->setLivePublishing(true);
    h.settle();
    h.finger(60, 40);
    h.settle();
    // A finger resting in the middle for a second at 137 frames a second: the snapshot stays the same.
    for (int i = 0; i < 137; ++i) {
        h.finger(60, 40, 1.0 / 137);
        ASSERT_EQ(h.mainQueue.runPending(), 0u) << "frame " << i;
    }
    h.lift();
    h.settle();

    // A slide between its steps: only the live snapshot, at most 30 times a second.
    h.slideRight(20, 30);
    h.settle();
    std::size_t posted = 0;
    for (int i = 0; i < 137; ++i) {
        h.finger(CoordinatorHarness::rightX, 30 + (i % 2) * 0.01, 1.0 / 137);
        posted += h.mainQueue.runPending();
    }
    EXPECT_LE(posted, 31u);
    EXPECT_TRUE(h.volumeLevel.steps.size() > 0);
}

TEST_F(LivePublisherInCoordinatorTest, LiveSnapshotIsRateLimitedSentOnlyWhenWatchedAndAlwaysAtTheLift) {
    h.start();
    int publications = 0;
    auto subscription = h.coordinator->live.subscribe([&](const LiveSnapshot&) { ++publications; });
    h.finger(60, 40);
    h.settle();
    EXPECT_EQ(publications, 0) << "nobody watches";

    h.coordinator->setLivePublishing(true);
    h.settle();
    h.finger(60, 40, 0.04);
    h.settle();
    EXPECT_EQ(publications, 1);
    h.finger(61, 40, 0.01); // within 1/30 s
    h.settle();
    EXPECT_EQ(publications, 1);
    h.finger(60, 40, 0.04); // the same snapshot as the first
    h.settle();
    EXPECT_EQ(publications, 1) << "an equal snapshot is not published again";
    h.lift(0.005);
    h.settle();
    EXPECT_EQ(publications, 2);
    EXPECT_TRUE(h.coordinator->live.value().touches.empty());

    h.slideRight(20, 30);
    h.touchQueue.advance(0.04);
    h.finger(CoordinatorHarness::rightX, 31);
    h.settle();
    EXPECT_EQ(h.coordinator->live.value().activeEdge, Edge::right);
    EXPECT_EQ(h.coordinator->live.value().note, EngineNote::edgeSliding);
    EXPECT_FALSE(h.coordinator->live.value().external);
}

} // namespace
} // namespace ferlune
