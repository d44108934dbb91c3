#include "Platform/Concurrency/Lifetime.h"
#include "Platform/Concurrency/ManualScheduler.h"

#include <gtest/gtest.h>

#include <memory>

namespace ferlune {
namespace {

// Work posted for an object runs while the object lasts and is dropped once its lifetime ended, whether the
// work was queued, delayed or handed out as a callback; ending one lifetime leaves another's work alone.
TEST(LifetimeTest, PostedWorkRunsOnlyWhileItsObjectLasts) {
    ManualScheduler queue;
    auto ending = std::make_unique<Lifetime>();
    Lifetime lasting;
    int ran = 0;
    int lastingRan = 0;
    queue.post(*ending, [&] { ++ran; });
    queue.postAfter(1, *ending, [&] { ++ran; });
    const auto callback = ending->guard([&] { ++ran; });
    queue.post(lasting, [&] { ++lastingRan; });
    queue.postAfter(1, lasting, [&] { ++lastingRan; });

    callback();
    EXPECT_EQ(ran, 1);
    ending.reset();
    queue.runPending();
    queue.advance(1);
    callback();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(lastingRan, 2);
}

TEST(LifetimeTest, EndingEarlyStopsWorkBeforeTheObjectGoes) {
    ManualScheduler queue;
    Lifetime lifetime;
    const Lifetime::Token token = lifetime;
    bool ran = false;
    queue.postAfter(0.5, lifetime, [&] { ran = true; });
    EXPECT_TRUE(token.alive());
    lifetime.end();
    EXPECT_FALSE(token.alive());
    EXPECT_FALSE(lifetime.token().alive());
    queue.advance(1);
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace ferlune
