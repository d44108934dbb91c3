/*
 * Checks that a TrackpadWatch, built over a touch input, a device monitor and the main scheduler,
 * calls its restart hook only when the trackpads it would run differ from those already running.
 * The fixture fills a simulated source with one built-in trackpad and starts touch input before
 * the watch is made, so each test begins with a known running set. Tests change devices through
 * the simulated source, then run or advance the main ManualScheduler, because the watch handles
 * announcements there. With the monitor set to fail opening, they check the timed fallback
 * instead.
 */
#include "Core/TrackpadWatch.h"

#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Touch/Sim/SimTouchSource.h"

#include <gtest/gtest.h>

#include <memory>

namespace ferlune {
namespace {

// A watch over touch input on the simulated desktop, with a built-in trackpad running. Its restart does what the
// coordinator's does: touch input starts again with the trackpads connected now.
class TrackpadWatchTest : public ::testing::Test {
protected:
    TrackpadWatchTest() {
        source.devices.push_back({TouchDevice{"trackpad", 124.8, 76.8, 11, true}, std::nullopt});
        touch.start(includeExternal);
    }
    // The watch is destroyed first so that it stops listening before the touch input it was built
    // on is stopped.
    ~TrackpadWatchTest() override {
        watch.reset();
        touch.stop();
    }

    std::unique_ptr<TrackpadWatch> makeWatch() {
        return std::make_unique<TrackpadWatch>(
            touch, source.monitor, main,
            TrackpadWatch::Hooks{.includeExternal = [this] { return includeExternal; },
                                 .restart =
                                     [this] {
                                         // Each hook call is counted, and the tests compare this
                                         // count before and after each change.
                                         ++restarts;
                                         touch.stop();
                                         touch.start(includeExternal);
                                     }});
    }

    ManualScheduler touchQueue{100};
    ManualScheduler main{100};
    SimTouchSource source;
    TouchInput touch{source, touchQueue, main, touchQueue};
    bool includeExternal = true;
    int restarts = 0;
    // Members initialise in declaration order, so the schedulers, source and touch input already
    // exist when makeWatch reads them here.
    std::unique_ptr<TrackpadWatch> watch = makeWatch();
};

TEST_F(TrackpadWatchTest, RestartsOnlyWhenTheConnectedTrackpadsChangedAndDifferFromTheRunningOnes) {
    watch->start();
    const TouchDeviceCandidate usb{TouchDevice{"usb", 150, 90, 12, false}, std::nullopt};
    const TouchDeviceCandidate broken{TouchDevice{"broken", 150, 90, 13, false}, std::nullopt};
    // Opening "broken" fails, so the rows expect one restart when it appears and none after that
    // while it stays connected.
    source.openFails.insert("broken");
    struct Row {
        std::function<void()> change;
        int restarts;
        const char* what;
    };
    const Row rows[] = {
        {[&] { source.monitor.announce(); }, 0, "the first look finds the running set"},
        {[&] { source.plug(usb); }, 1, "a trackpad plugged in"},
        {[&] { source.monitor.announce(); }, 0, "another device came and went"},
        {[&] { source.plug(broken); }, 1, "a trackpad that cannot be opened, once"},
        {[&] { source.monitor.announce(); }, 0, "and never again while it stays"},
        {[&] { source.unplug("broken"); }, 0, "its removal leaves the running set as it is"},
        {[&] { source.unplug("usb"); }, 0, "a running trackpad unplugged: touch input drops it itself"},
    };
    // For each row, the expected count is the number of restarts caused by that change alone,
    // measured after the main queue has run what the change posted.
    for (const Row& row : rows) {
        const int before = restarts;
        row.change();
        main.runPending();
        EXPECT_EQ(restarts - before, row.restarts) << row.what;
    }
    // After every plug and unplug, only the built-in trackpad is left running.
    EXPECT_EQ(touch.runningDevices().size(), 1u);
}

TEST_F(TrackpadWatchTest, AnExternalTrackpadCountsOnlyWhileExternalOnesAreIncluded) {
    watch->start();
    // With external trackpads excluded, plugging one changes nothing. Once they are included, a
    // bare announcement is enough to trigger the restart that brings it in.
    includeExternal = false;
    source.plug({TouchDevice{"usb", 150, 90, 12, false}, std::nullopt});
    main.runPending();
    EXPECT_EQ(restarts, 0);
    includeExternal = true;
    source.monitor.announce();
    main.runPending();
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(touch.runningDevices().size(), 2u);
}

TEST_F(TrackpadWatchTest, AnnouncementsAreHandledOnTheMainQueue) {
    watch->start();
    source.plug({TouchDevice{"usb", 150, 90, 12, false}, std::nullopt});
    // The plug only posts work, so nothing restarts until the main queue runs.
    EXPECT_EQ(restarts, 0) << "not on the monitor's thread";
    main.runPending();
    EXPECT_EQ(restarts, 1);
}

TEST_F(TrackpadWatchTest, WithoutAnnouncementsItLooksEveryFewSeconds) {
    source.monitor.failsToOpen = true;
    watch->start();
    source.devices.push_back({TouchDevice{"usb", 150, 90, 12, false}, std::nullopt});
    // Just short of one interval, no check has happened yet. The remaining 0.01 reaches it, and
    // the check finds the added trackpad.
    main.advance(TrackpadWatch::checkInterval - 0.01);
    EXPECT_EQ(restarts, 0);
    main.advance(0.01);
    EXPECT_EQ(restarts, 1);
    // Removing the trackpad makes the set differ again, so a restart one interval later shows the
    // checks repeat.
    source.devices.pop_back();
    main.advance(TrackpadWatch::checkInterval);
    EXPECT_EQ(restarts, 2) << "it keeps looking";
}

TEST_F(TrackpadWatchTest, AStoppedWatchNeitherListensNorLooks) {
    watch->start();
    EXPECT_TRUE(source.monitor.isStarted());
    // An announcement already on its way to the main queue when the watch goes.
    source.plug({TouchDevice{"usb", 150, 90, 12, false}, std::nullopt});
    // The announcement from the plug is already queued. Once the watch is gone, running it must
    // not reach the restart hook.
    watch.reset();
    EXPECT_FALSE(source.monitor.isStarted());
    main.runPending();
    EXPECT_EQ(restarts, 0);

    source.monitor.failsToOpen = true;
    watch = makeWatch();
    watch->start();
    // Stopped before its first interval, the watch makes no check even after ten intervals.
    watch->stop();
    main.advance(10 * TrackpadWatch::checkInterval);
    EXPECT_EQ(restarts, 0);
}

} // namespace
} // namespace ferlune
