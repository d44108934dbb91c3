#include "Platform/Concurrency/Published.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ferlune {
namespace {

TEST(PublishedTest, EveryAssignmentNotifiesInSubscriptionOrder) {
    Published<int> value(1);
    std::vector<std::pair<char, int>> seen;
    auto a = value.subscribe([&](int v) { seen.emplace_back('a', v); });
    auto b = value.subscribe([&](int v) { seen.emplace_back('b', v); });
    value.set(2);
    value.set(2);
    EXPECT_EQ(value.value(), 2);
    EXPECT_EQ(seen, (std::vector<std::pair<char, int>>{{'a', 2}, {'b', 2}, {'a', 2}, {'b', 2}}));
}

TEST(PublishedTest, DroppedSubscriptionIsNotCalledAgain) {
    Published<int> value;
    int calls = 0;
    {
        auto subscription = value.subscribe([&](int) { ++calls; });
        value.set(1);
    }
    value.set(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value.observerCount(), 0u);
}

TEST(PublishedTest, ObserverMayUnsubscribeAnotherDuringNotification) {
    Published<int> value;
    Subscription second;
    int firstCalls = 0;
    int secondCalls = 0;
    auto first = value.subscribe([&](int) {
        ++firstCalls;
        second.reset();
    });
    second = value.subscribe([&](int) { ++secondCalls; });
    value.set(1);
    value.set(2);
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 0);
}

TEST(PublishedTest, SubscriptionMayOutliveTheValue) {
    Subscription subscription;
    {
        Published<int> value;
        subscription = value.subscribe([](int) {});
    }
    subscription.reset(); // must not touch the destroyed value
    SUCCEED();
}

} // namespace
} // namespace ferlune
