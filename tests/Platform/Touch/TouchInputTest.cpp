#include "Platform/Touch/TouchInput.h"

#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Touch/Sim/SimTouchSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace ferlune {
namespace {

using Status = TouchInput::Status;

TouchDeviceCandidate trackpad(const std::string& ref, std::uint64_t id, bool builtIn = true, double width = 100,
                              double height = 60) {
    return {TouchDevice{ref, width, height, id, builtIn}, std::nullopt};
}

RawTouchFrame oneFinger(double x = 0.5, double y = 0.5) {
    return {RawContact{7, true, x, y, 9}};
}

RawTouchFrame invalidFrame() {
    return {RawContact{7, true, 1.5, 0.5, 9}};
}

class TouchInputTest : public ::testing::Test {
protected:
    TouchInputTest() : input_(std::make_unique<TouchInput>(source_, touchQueue_, mainQueue_, clock_)) {
        // The callbacks record into members declared before input_, so they outlive its final stop.
        input_->onFrame = [this](const std::vector<TouchPoint>& touches, double time, const TouchDevice& device) {
            frames_.push_back({touches, time, device.ref});
        };
        input_->onStatusChange = [this](Status status) { statuses_.push_back(status); };
    }

    struct Delivered {
        std::vector<TouchPoint> touches;
        double time;
        std::string ref;
    };

    void deliver(const std::string& ref, const RawTouchFrame& frame, int times = 1) {
        for (int i = 0; i < times; ++i) {
            source_.deliver(ref, frame);
        }
    }

    SimTouchSource source_;
    ManualScheduler touchQueue_;
    ManualScheduler mainQueue_;
    ManualScheduler clock_{1000};
    std::vector<Delivered> frames_;
    std::vector<Status> statuses_;
    std::unique_ptr<TouchInput> input_;
};

TEST_F(TouchInputTest, SelectionKeepsTrackpadsOfTheRightSize) {
    struct Case {
        const char* what;
        TouchDeviceCandidate candidate;
        bool includeExternal;
        bool kept;
    };
    const Case cases[] = {
        {"smallest surface", trackpad("a", 1, true, 70, 40), true, true},
        {"largest surface", trackpad("a", 1, true, 250, 200), true, true},
        {"too wide", trackpad("a", 1, true, 300, 100), true, false},
        {"too low", trackpad("a", 1, true, 100, 30), true, false},
        {"just too narrow", trackpad("a", 1, true, 69.9, 50), true, false},
        {"size unreadable", trackpad("a", 1, true, 0, 0), true, false},
        {"external, switch on", trackpad("a", 1, false), true, true},
        {"external, switch off", trackpad("a", 1, false), false, false},
        {"built in, switch off", trackpad("a", 1, true), false, true},
        {"not a trackpad", {TouchDevice{"a", 100, 60, 1, true}, "it is not a touchpad"}, true, false},
    };
    for (const auto& c : cases) {
        const auto selected = TouchInput::select({c.candidate}, c.includeExternal);
        EXPECT_EQ(selected.size(), c.kept ? 1u : 0u) << c.what;
        EXPECT_EQ(!TouchInput::rejection(c.candidate, c.includeExternal).has_value(), c.kept) << c.what;
    }
}

TEST_F(TouchInputTest, StartReportsWhatItFound) {
    struct Case {
        const char* what;
        void (*arrange)(SimTouchSource&);
        bool includeExternal;
        Status expected;
        std::size_t running;
    };
    const Case cases[] = {
        {"two trackpads",
         [](SimTouchSource& s) {
             s.devices = {trackpad("a", 1), trackpad("b", 2, false)};
         },
         true, Status::running, 2},
        {"no way to look for devices", [](SimTouchSource& s) { s.unavailable = true; }, true, Status::unavailable, 0},
        {"no device list", [](SimTouchSource& s) { s.listFails = true; }, true, Status::noTrackpad, 0},
        {"nothing passes selection", [](SimTouchSource& s) { s.devices = {trackpad("a", 1, true, 300, 100)}; }, true,
         Status::noTrackpad, 0},
        {"only external, switch off", [](SimTouchSource& s) { s.devices = {trackpad("b", 2, false)}; }, false,
         Status::noTrackpad, 0},
        {"none opens",
         [](SimTouchSource& s) {
             s.devices = {trackpad("a", 1)};
             s.openFails = {"a"};
         },
         true, Status::unavailable, 0},
        {"one of two opens",
         [](SimTouchSource& s) {
             s.devices = {trackpad("a", 1), trackpad("b", 2)};
             s.openFails = {"a"};
         },
         true, Status::running, 1},
    };
    for (const auto& c : cases) {
        SimTouchSource source;
        c.arrange(source);
        TouchInput input(source, touchQueue_, mainQueue_, clock_);
        input.start(c.includeExternal);
        EXPECT_EQ(input.status(), c.expected) << c.what;
        EXPECT_EQ(input.runningIDs().size(), c.running) << c.what;
        EXPECT_EQ(source.openRefs().size(), c.running) << c.what;
    }
}

TEST_F(TouchInputTest, RestartAndStopReportTheirStatuses) {
    source_.devices = {trackpad("a", 1)};
    input_->start(true);
    input_->start(true);
    EXPECT_EQ(statuses_, (std::vector<Status>{Status::running, Status::notStarted, Status::running}));

    input_->stop();
    EXPECT_EQ(input_->status(), Status::notStarted);
    EXPECT_TRUE(input_->runningIDs().empty());
    EXPECT_TRUE(source_.openRefs().empty());

    source_.devices.clear();
    input_->start(true);
    input_->stop();
    EXPECT_EQ(input_->status(), Status::noTrackpad) << "stop leaves noTrackpad as it is";
}

TEST_F(TouchInputTest, ALostDeviceIsDroppedAndTheLastOneStopsInput) {
    int lostReports = 0;
    input_->onDeviceLost = [&lostReports] { ++lostReports; };
    source_.devices = {trackpad("a", 1), trackpad("b", 2)};
    input_->start(true);
    statuses_.clear();

    source_.lose("a");
    mainQueue_.runPending();
    EXPECT_EQ(lostReports, 1);
    EXPECT_EQ(input_->status(), Status::running) << "one trackpad still works";
    EXPECT_EQ(input_->runningIDs(), (std::set<std::uint64_t>{2}));
    deliver("a", oneFinger());
    touchQueue_.runPending();
    EXPECT_TRUE(frames_.empty()) << "nothing more from the lost device";

    source_.lose("b");
    mainQueue_.runPending();
    EXPECT_EQ(lostReports, 2);
    EXPECT_EQ(input_->status(), Status::noTrackpad) << "no longer running when every trackpad is gone";
    EXPECT_EQ(statuses_, (std::vector<Status>{Status::notStarted, Status::noTrackpad}));
    EXPECT_TRUE(input_->runningIDs().empty());
    EXPECT_TRUE(source_.openRefs().empty());
}

TEST_F(TouchInputTest, ALossReportedAfterARestartDoesNotStopTheNewInput) {
    source_.devices = {trackpad("a", 1)};
    input_->start(true);
    source_.lose("a");
    input_->start(true); // the main thread restarts before the loss reaches it
    mainQueue_.runPending();
    EXPECT_EQ(input_->status(), Status::running);
    EXPECT_EQ(input_->runningIDs(), (std::set<std::uint64_t>{1}));
}

TEST_F(TouchInputTest, ConnectedKeysTellANewNodeOfTheSameTrackpad) {
    source_.devices = {trackpad("/dev/input/event5", 11)};
    input_->start(true);
    EXPECT_EQ(input_->connectedKeys(true), input_->runningKeys());
    source_.devices = {trackpad("/dev/input/event7", 11)};
    EXPECT_EQ(input_->connectedIDs(true), input_->runningIDs()) << "the id stays";
    EXPECT_NE(input_->connectedKeys(true), input_->runningKeys()) << "the node does not";
}

TEST_F(TouchInputTest, ConnectedTrackpadsIncludeThoseThatDoNotOpen) {
    source_.devices = {trackpad("a", 11), trackpad("b", 12), trackpad("big", 13, true, 400, 300)};
    source_.openFails = {"b"};
    input_->start(true);
    EXPECT_EQ(input_->runningIDs(), (std::set<std::uint64_t>{11}));
    EXPECT_EQ(input_->connectedIDs(true), (std::set<std::uint64_t>{11, 12}));
    EXPECT_EQ(input_->connectedIDs(true), input_->connectedIDs(true)) << "ids are stable from scan to scan";
    ASSERT_EQ(input_->runningDevices().size(), 1u);
    EXPECT_EQ(input_->runningDevices()[0].ref, "a");

    source_.listFails = true;
    EXPECT_TRUE(input_->connectedIDs(true).empty());
}

TEST_F(TouchInputTest, FrameChecks) {
    const TouchDevice device{"a", 100, 60, 1, true};
    const auto contacts = [](std::size_t count, bool touching) {
        RawTouchFrame frame;
        for (std::size_t i = 0; i < count; ++i) {
            frame.push_back(RawContact{static_cast<std::int32_t>(i), touching, 0.5, 0.5, 0});
        }
        return frame;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        RawTouchFrame frame;
        std::optional<std::vector<TouchPoint>> expected;
    };
    const Case cases[] = {
        {"21 contacts, none touching", contacts(21, false), std::nullopt},
        {"20 contacts are examined", contacts(20, false), std::vector<TouchPoint>{}},
        {"empty frame", {}, std::vector<TouchPoint>{}},
        {"slightly outside lands on the edge", {{3, true, 1.05, -0.1, 8}}, std::vector<TouchPoint>{{3, 100, 0, 8}}},
        {"far outside", {{3, true, 1.2, 0.5, 8}}, std::nullopt},
        {"below the slack", {{3, true, 0.5, -0.11, 8}}, std::nullopt},
        {"not a number", {{3, true, nan, 0.5, 8}}, std::nullopt},
        {"infinite", {{3, true, 0.5, std::numeric_limits<double>::infinity(), 8}}, std::nullopt},
        {"non-touching contact is not checked",
         {{3, false, 5, 5, 8}, {4, true, 0.25, 0.5, 1000}},
         std::vector<TouchPoint>{{4, 25, 30, 1000}}},
        {"a bad contact after a good one spoils the frame",
         {{3, true, 0.1, 0.1, 8}, {4, true, 0.2, 2, 8}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TouchInput::check(c.frame, device), c.expected) << c.what;
    }
}

TEST_F(TouchInputTest, ValidFramesReachTheTouchQueueStampedWithTheClock) {
    source_.devices = {trackpad("a", 1)};
    input_->start(true);
    deliver("a", oneFinger(0.25, 0.5));
    clock_.advance(0.01);
    deliver("a", {});
    EXPECT_TRUE(frames_.empty()) << "frames are handed over on the touch queue";
    touchQueue_.runPending();
    ASSERT_EQ(frames_.size(), 2u);
    EXPECT_EQ(frames_[0].touches, (std::vector<TouchPoint>{{7, 25, 30, 9}}));
    EXPECT_DOUBLE_EQ(frames_[0].time, 1000);
    EXPECT_EQ(frames_[0].ref, "a");
    EXPECT_TRUE(frames_[1].touches.empty());
    EXPECT_DOUBLE_EQ(frames_[1].time, 1000.01);
}

TEST_F(TouchInputTest, FramesKeepTheirOrderWhileTheQueueFallsBehind) {
    source_.devices = {trackpad("a", 1)};
    input_->start(true);
    // Frames queue up, one is taken, more arrive behind the rest and the backlog grows past what was held before.
    const auto send = [this](int from, int to) {
        for (int i = from; i < to; ++i) {
            deliver("a", oneFinger(0.1 * i));
        }
    };
    send(0, 3);
    input_->onFrame = [this, &send, first = true](const std::vector<TouchPoint>& touches, double time,
                                                  const TouchDevice& device) mutable {
        frames_.push_back({touches, time, device.ref});
        if (first) {
            first = false;
            send(3, 8);
        }
    };
    touchQueue_.runPending();
    ASSERT_EQ(frames_.size(), 8u);
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        ASSERT_EQ(frames_[i].touches.size(), 1u);
        EXPECT_DOUBLE_EQ(frames_[i].touches[0].x, 10.0 * static_cast<double>(i)) << "frame " << i;
    }
}

TEST_F(TouchInputTest, AFrameDeliveredFromInsideOnFrameIsTheNextOne) {
    source_.devices = {trackpad("a", 1)};
    input_->start(true);
    deliver("a", oneFinger(0.1));
    deliver("a", oneFinger(0.2));
    std::vector<double> seen;
    input_->onFrame = [this, &seen](const std::vector<TouchPoint>& touches, double, const TouchDevice&) {
        // A sync on the manual touch queue runs the frames queued behind this one before it returns.
        if (seen.empty()) {
            seen.push_back(-1);
            touchQueue_.sync([] {});
        }
        seen.push_back(touches.at(0).x);
    };
    touchQueue_.runPending();
    EXPECT_EQ(seen, (std::vector<double>{-1, 20, 10})) << "each frame is delivered once, with its own touches";
}

TEST_F(TouchInputTest, StopDeliversQueuedFramesAndDropsLaterOnes) {
    source_.devices = {trackpad("a", 1)};
    input_->start(true);
    deliver("a", oneFinger(), 3);
    input_->stop();
    EXPECT_EQ(frames_.size(), 3u) << "stop returns after every queued frame was delivered";
    deliver("a", oneFinger());
    touchQueue_.runPending();
    EXPECT_EQ(frames_.size(), 3u);
}

TEST_F(TouchInputTest, FramesOfUnknownDevicesAreDroppedWithoutCounting) {
    source_.devices = {trackpad("a", 1)};
    input_->start(true);
    deliver("other", invalidFrame(), TouchInput::invalidFrameLimit + 5);
    deliver("other", oneFinger());
    touchQueue_.runPending();
    EXPECT_TRUE(frames_.empty());
    EXPECT_EQ(mainQueue_.pendingCount(), 0u);
}

TEST_F(TouchInputTest, ValidFrameResetsTheRunOfInvalidOnes) {
    source_.devices = {trackpad("a", 1)};
    input_->start(true);
    deliver("a", invalidFrame(), TouchInput::invalidFrameLimit - 1);
    deliver("a", {});
    deliver("a", invalidFrame(), TouchInput::invalidFrameLimit - 1);
    mainQueue_.runPending();
    EXPECT_EQ(input_->status(), Status::running);
}

TEST_F(TouchInputTest, FiftyInvalidFramesStopInputOnce) {
    source_.devices = {trackpad("a", 1)};
    input_->start(true);
    statuses_.clear();
    deliver("a", invalidFrame(), TouchInput::invalidFrameLimit);
    EXPECT_EQ(input_->status(), Status::running) << "the stop happens on the main queue";
    deliver("a", invalidFrame(), 20);
    EXPECT_EQ(mainQueue_.pendingCount(), 1u);

    mainQueue_.runPending();
    EXPECT_EQ(statuses_, (std::vector<Status>{Status::notStarted, Status::invalidData}));
    EXPECT_TRUE(source_.openRefs().empty());
    EXPECT_TRUE(input_->runningIDs().empty());

    input_->stop();
    EXPECT_EQ(input_->status(), Status::invalidData) << "only the next start leaves invalidData";
}

TEST_F(TouchInputTest, StopForInvalidDataDoesNothingAfterANewerStart) {
    source_.devices = {trackpad("a", 1)};
    input_->start(true);
    deliver("a", invalidFrame(), TouchInput::invalidFrameLimit);
    input_->start(true); // e.g. the trackpads changed before the main queue came round
    statuses_.clear();

    mainQueue_.runPending();
    EXPECT_EQ(input_->status(), Status::running);
    EXPECT_TRUE(statuses_.empty());
    EXPECT_TRUE(source_.isOpen("a"));
    deliver("a", oneFinger());
    touchQueue_.runPending();
    EXPECT_FALSE(frames_.empty());
}

TEST_F(TouchInputTest, QueuedWorkOfADestroyedInputDoesNothing) {
    source_.devices = {trackpad("a", 1)};
    input_->start(true);
    deliver("a", invalidFrame(), TouchInput::invalidFrameLimit);
    input_.reset();
    statuses_.clear();
    mainQueue_.runPending();
    EXPECT_TRUE(statuses_.empty());
}

// A source that reads on the touch queue (the evdev reader) has its frames handed on at once, and after the first
// frame of a device without a lock or a lookup: what that remembers must follow restarts and lost devices, and the
// run of invalid frames must be counted on it as on the long way.
TEST(TouchInputDirectTest, FramesOfASourceOnTheQueueFollowRestartsAndCountInvalidRuns) {
    SimTouchSource source;
    source.readsOnQueue = true;
    ManualScheduler touchQueue;
    ManualScheduler mainQueue;
    ManualScheduler clock{1000};
    std::vector<std::pair<std::string, double>> frames;
    TouchInput input(source, touchQueue, mainQueue, clock);
    input.onFrame = [&](const std::vector<TouchPoint>& touches, double, const TouchDevice& device) {
        frames.emplace_back(device.ref, touches.empty() ? -1 : touches[0].x);
    };

    source.devices = {trackpad("a", 1), trackpad("b", 2, true, 200)};
    input.start(true);
    for (const char* ref : {"a", "a", "b", "a"}) {
        source.deliver(ref, oneFinger(0.5));
    }
    EXPECT_EQ(frames, (std::vector<std::pair<std::string, double>>{{"a", 50}, {"a", 50}, {"b", 100}, {"a", 50}}))
        << "delivered at once, each with its own device";

    // The same node comes back as a larger trackpad.
    frames.clear();
    source.devices = {trackpad("a", 1, true, 150)};
    input.start(true);
    source.deliver("a", oneFinger(0.5));
    source.deliver("b", oneFinger(0.5));
    EXPECT_EQ(frames, (std::vector<std::pair<std::string, double>>{{"a", 75}}));

    // A valid frame ends a run of invalid ones; a full run stops input.
    for (int i = 0; i + 1 < TouchInput::invalidFrameLimit; ++i) {
        source.deliver("a", invalidFrame());
    }
    source.deliver("a", oneFinger());
    for (int i = 0; i + 1 < TouchInput::invalidFrameLimit; ++i) {
        source.deliver("a", invalidFrame());
    }
    EXPECT_EQ(mainQueue.pendingCount(), 0u);
    source.deliver("a", invalidFrame());
    mainQueue.runPending();
    EXPECT_EQ(input.status(), Status::invalidData);

    // After a loss the lost device's frames go nowhere.
    source.devices = {trackpad("a", 1), trackpad("b", 2)};
    input.start(true);
    frames.clear();
    source.deliver("b", oneFinger());
    source.lose("b");
    source.deliver("b", oneFinger());
    source.deliver("a", oneFinger());
    EXPECT_EQ(frames, (std::vector<std::pair<std::string, double>>{{"b", 50}, {"a", 50}}));
}

} // namespace
} // namespace ferlune
