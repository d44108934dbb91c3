#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// A test that needs a running service (X server, sound server, session bus) skips with a clear message when the
// service is missing on a developer's machine, and fails under CI, so that it can never pass silently there.
#define FERLUNE_REQUIRE_SERVICE(available, what)                                                                       \
    do {                                                                                                               \
        if (!(available)) {                                                                                            \
            if (std::getenv("CI") != nullptr) {                                                                        \
                FAIL() << (what) << " is not available; the test command starts it";                                   \
            } else {                                                                                                   \
                GTEST_SKIP() << (what) << " is not available; run the tests through scripts/test.sh";                  \
            }                                                                                                          \
        }                                                                                                              \
    } while (false)
