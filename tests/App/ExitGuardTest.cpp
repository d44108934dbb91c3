#include "App/ExitGuard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>

namespace ferlune {
namespace {

// Each case ends its process, so each runs in a child.
TEST(ExitGuard, AnExitWhileArmedPutsBackFirstAndEndsWithStatusOne) {
    EXPECT_EXIT(
        {
            ExitGuard::arm([] { std::fputs("put back\n", stderr); });
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "put back");
}

TEST(ExitGuard, AnExitAfterTheQuitRunsNothing) {
    EXPECT_EXIT(
        {
            ExitGuard::arm([] { std::fputs("put back\n", stderr); });
            ExitGuard::disarm();
            std::fputs("quit\n", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "^quit\n$");
}

// A sound server that never lets its queue go must not keep the process from ending.
TEST(ExitGuard, APutBackThatHangsEndsAtItsDeadline) {
    EXPECT_EXIT(
        {
            ExitGuard::arm([] { std::promise<void>().get_future().wait(); }, 0.05);
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "takes too long");
}

} // namespace
} // namespace ferlune
