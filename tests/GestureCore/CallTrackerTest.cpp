#include "GestureCore/CallTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ferlune {
namespace {

struct Answer {
    bool micInUse;
    double now;
    std::optional<bool> expected;
};

void run(CallTracker tracker, const std::vector<Answer>& answers) {
    for (const Answer& a : answers) {
        EXPECT_EQ(tracker.update(a.micInUse, a.now), a.expected) << "at " << a.now << " s";
    }
}

TEST(CallTrackerTest, CallStartsAfterTwoSecondsOfUse) {
    run(CallTracker{}, {{true, 0, std::nullopt}, {true, 1.5, std::nullopt}, {true, 3, true}});
    run(CallTracker{}, {{true, 0, std::nullopt}, {true, 2, true}});
}

TEST(CallTrackerTest, AnAnswerBackAtTheVerdictRestartsTheDelay) {
    run(CallTracker{}, {{true, 0, std::nullopt}, {false, 1.5, std::nullopt}, {true, 3, std::nullopt}, {true, 5, true}});
}

TEST(CallTrackerTest, CallEndsAfterFiveSecondsWithoutUse) {
    run(CallTracker(true), {{false, 0, std::nullopt}, {false, 4.9, std::nullopt}, {false, 5, false}});
}

TEST(CallTrackerTest, AnswerEqualToVerdictClearsThePendingTime) {
    CallTracker tracker;
    tracker.update(true, 0);
    ASSERT_TRUE(tracker.pendingSince);
    EXPECT_EQ(tracker.update(false, 1), std::nullopt);
    EXPECT_FALSE(tracker.pendingSince);
    EXPECT_FALSE(tracker.inCall);
}

TEST(CallTrackerTest, NegativeOrNanElapsedTimeNeverReachesTheDelay) {
    run(CallTracker{},
        {{true, 10, std::nullopt}, {true, 0, std::nullopt}, {true, NAN, std::nullopt}, {true, 12, true}});
}

} // namespace
} // namespace ferlune
