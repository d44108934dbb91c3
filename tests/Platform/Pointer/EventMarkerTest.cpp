#include "Platform/Pointer/EventMarker.h"
#include "Platform/Concurrency/ManualScheduler.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using Kind = EventMarker::Kind;

TEST(EventMarker, EachPostedEventMarksExactlyOneEchoOfTheSameKind) {
    ManualScheduler clock;
    EventMarker marker(clock);
    marker.notePosted(Kind::buttonDown, 1);
    EXPECT_FALSE(marker.consume(Kind::buttonUp, 1));
    EXPECT_FALSE(marker.consume(Kind::buttonDown, 3));
    EXPECT_TRUE(marker.consume(Kind::buttonDown, 1));
    // A second press through the XTEST device is someone else's.
    EXPECT_FALSE(marker.consume(Kind::buttonDown, 1));
}

TEST(EventMarker, StaleRecordsMarkNothing) {
    ManualScheduler clock;
    EventMarker marker(clock);
    marker.notePosted(Kind::keyDown, 38);
    clock.advance(EventMarker::lifetime + 0.1);
    EXPECT_FALSE(marker.consume(Kind::keyDown, 38));
}

} // namespace
} // namespace ferlune
