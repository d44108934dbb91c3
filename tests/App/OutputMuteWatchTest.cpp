#include "App/OutputMuteWatch.h"

#include "Platform/Audio/Sim/SimOutputVolume.h"
#include "Platform/Concurrency/ManualScheduler.h"

#include <gtest/gtest.h>

#include <vector>

namespace ferlune {
namespace {

// The watch on a simulated output, with its worker and main queues turned by hand.
class OutputMuteWatchTest : public ::testing::Test {
protected:
    OutputMuteWatchTest() {
        watch.onChange = [this](bool muted) { changes.push_back(muted); };
    }

    // The worker reads what was asked of it, and the main queue takes the answer.
    void answer() {
        worker.runPending();
        main.runPending();
    }
    // One read through: the main queue asks the worker first.
    void read() {
        main.runPending();
        answer();
    }

    SimOutputVolume output;
    ManualScheduler worker;
    ManualScheduler main;
    OutputMuteWatch watch{output, worker, main};
    std::vector<bool> changes;
};

TEST_F(OutputMuteWatchTest, ReadsOnTheWorkerAndReportsChangesOnTheMainQueue) {
    output.current.muted = true;
    watch.start();
    main.runPending();
    EXPECT_FALSE(watch.muted()) << "nothing is read on the main thread";
    worker.runPending();
    EXPECT_FALSE(watch.muted()) << "the answer arrives through the main queue";
    main.runPending();
    EXPECT_TRUE(watch.muted());
    EXPECT_EQ(changes, std::vector<bool>{true});

    main.advance(OutputMuteWatch::pollInterval);
    answer();
    EXPECT_EQ(changes, std::vector<bool>{true}) << "no change, no report";

    output.available = false; // the sound server went away: not muted
    main.advance(OutputMuteWatch::pollInterval);
    answer();
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(OutputMuteWatchTest, AHungReadIsNotDoubledAndTheMainQueueKeepsTurning) {
    watch.start();
    // The worker is stuck in the first read: ten seconds of polls queue nothing more on it.
    main.advance(10);
    EXPECT_EQ(worker.pendingCount(), 1u);
    output.current.muted = true;
    answer();
    EXPECT_TRUE(watch.muted());
    main.advance(OutputMuteWatch::pollInterval);
    EXPECT_EQ(worker.pendingCount(), 1u) << "polling resumes once the read answered";
}

TEST_F(OutputMuteWatchTest, AnOutputThatReportsItsChangesIsReadOnlyAfterAReport) {
    output.reportsChanges = true;
    watch.start();
    answer();

    main.advance(60);
    EXPECT_EQ(worker.pendingCount(), 0u) << "no poll while the output reports its changes";

    output.current.muted = true;
    output.notifyChanged();
    read();
    EXPECT_EQ(changes, std::vector<bool>{true});

    // Reports during a read lead to one more read after it, not one each.
    output.notifyChanged();
    main.runPending();
    output.current.muted = false;
    output.notifyChanged();
    output.notifyChanged();
    main.runPending();
    EXPECT_EQ(worker.pendingCount(), 1u);
    answer();
    answer();
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(worker.pendingCount(), 0u);
}

TEST_F(OutputMuteWatchTest, WhatTheOutputKeepsFromItsReportsIsReadWithoutTheWorker) {
    output.reportsChanges = true;
    output.keepsState = true;
    output.current.muted = true;
    watch.start();
    EXPECT_TRUE(watch.muted());
    // Each report is read on the main queue: the worker, where level steps wait for the sound server, is left alone.
    for (const bool muted : {false, false, true}) {
        output.current.muted = muted;
        output.notifyChanged();
        main.runPending();
    }
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(worker.pendingCount(), 0u);

    // Nothing kept to trust (a change from elsewhere not yet read): the worker asks.
    output.keepsState = false;
    output.current.muted = false;
    output.notifyChanged();
    main.runPending();
    EXPECT_EQ(worker.pendingCount(), 1u);
    answer();
    EXPECT_FALSE(watch.muted());

    // A view that shows the server's state asks the server itself.
    output.keepsState = true;
    watch.readNow();
    EXPECT_EQ(worker.pendingCount(), 1u);
    answer();
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

TEST_F(OutputMuteWatchTest, TheSoundServersStateFollowsTheReadsAndASilentServerIsLookedAtAgain) {
    output.reportsChanges = true;
    std::vector<SoundServerState> seen;
    Subscription states = watch.serverState.subscribe([&](SoundServerState state) { seen.push_back(state); });
    watch.start();
    read();
    EXPECT_TRUE(seen.empty()) << "ready from the start, and no change is published";

    // Each report leads to a read that says what the server is now.
    for (const auto why : {SoundServerState::noOutput, SoundServerState::noServer}) {
        output.available = false;
        output.unavailableAs = why;
        output.notifyChanged();
        read();
        EXPECT_EQ(watch.serverState.value(), why);
    }
    main.advance(60);
    EXPECT_EQ(worker.pendingCount(), 0u) << "a gone server reports its return: nothing polls meanwhile";

    // A server that stopped answering reports nothing when it answers again.
    output.unavailableAs = SoundServerState::notAnswering;
    watch.readNow();
    read();
    EXPECT_EQ(watch.serverState.value(), SoundServerState::notAnswering);
    main.advance(OutputMuteWatch::silentRecheck - 0.1);
    EXPECT_EQ(worker.pendingCount(), 0u);
    main.advance(0.1);
    EXPECT_EQ(worker.pendingCount(), 1u) << "looked at again while silent";
    read();
    main.advance(OutputMuteWatch::silentRecheck);
    EXPECT_EQ(worker.pendingCount(), 1u) << "and again, while it stays silent";
    output.available = true;
    read();
    EXPECT_EQ(watch.serverState.value(), SoundServerState::ready);
    main.advance(60);
    EXPECT_EQ(worker.pendingCount(), 0u) << "an answering server is not looked at again";
    EXPECT_EQ(seen, (std::vector<SoundServerState>{SoundServerState::noOutput, SoundServerState::noServer,
                                                   SoundServerState::notAnswering, SoundServerState::ready}));
}

} // namespace
} // namespace ferlune
