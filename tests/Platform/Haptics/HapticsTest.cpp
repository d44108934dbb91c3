#include "Platform/Haptics/Haptics.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Haptics/Sim/SimHaptics.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using Pattern = SystemHaptics::Pattern;
using Actuation = SimHaptics::Actuation;

class HapticsTest : public ::testing::Test {
protected:
    SimHaptics sim;
    ManualScheduler main;
    Haptics haptics{sim, sim, main};
};

TEST_F(HapticsTest, AttachOpensNewDevicesAndClosesGoneOnes) {
    haptics.attach({0});
    EXPECT_TRUE(sim.created.empty());
    EXPECT_EQ(haptics.attachedCount(), 0u);

    haptics.attach({1, 3});
    haptics.attach({1, 2});
    EXPECT_EQ(sim.opened, (std::vector<std::uint64_t>{1, 3, 2}));
    EXPECT_EQ(sim.closed, (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(haptics.attachedCount(), 2u);

    haptics.attach({});
    EXPECT_EQ(haptics.attachedCount(), 0u);
}

TEST_F(HapticsTest, ActuatorsThatCannotBeMadeOrOpenedAreSkipped) {
    sim.noActuator = {4};
    sim.failOpen = {5};
    haptics.attach({4, 5, 6});
    EXPECT_EQ(haptics.attachedCount(), 1u);

    // Without a close entry point the actuator is still forgotten.
    sim.hasClose = false;
    haptics.attach({});
    EXPECT_TRUE(sim.closed.empty());
    EXPECT_EQ(haptics.attachedCount(), 0u);
}

TEST_F(HapticsTest, TickPlaysTheLevelOnTheDevicesOwnActuator) {
    haptics.attach({1, 2});
    haptics.tick(HapticLevel::light, 2);
    haptics.tick(HapticLevel::medium, 1);
    haptics.tick(HapticLevel::strong, std::nullopt);
    ASSERT_EQ(sim.actuations.size(), 3u);
    EXPECT_EQ(sim.actuations[0], (Actuation{2, 3}));
    EXPECT_EQ(sim.actuations[1], (Actuation{1, 4}));
    EXPECT_EQ(sim.actuations[2].actuationID, 6);
    main.runPending();
    EXPECT_TRUE(sim.patterns.empty());
}

TEST_F(HapticsTest, OffDoesNothingAtAll) {
    haptics.attach({1});
    haptics.tick(HapticLevel::off, 1);
    haptics.tick(HapticLevel::off, 9);
    main.runPending();
    EXPECT_TRUE(sim.actuations.empty());
    EXPECT_TRUE(sim.patterns.empty());
}

TEST_F(HapticsTest, FallsBackToTheSystemFeedbackOnTheMainQueue) {
    haptics.attach({1});
    sim.failActuate = {7};
    haptics.attach({1, 7});

    // Another trackpad's actuator is never used for a device without one.
    haptics.tick(HapticLevel::medium, 9);
    EXPECT_TRUE(sim.patterns.empty());
    main.runPending();
    EXPECT_EQ(sim.patterns, (std::vector<Pattern>{Pattern::alignment}));

    haptics.tick(HapticLevel::strong, 7);
    haptics.tick(HapticLevel::light, 7);
    main.runPending();
    EXPECT_EQ(sim.patterns, (std::vector<Pattern>{Pattern::alignment, Pattern::levelChange, Pattern::alignment}));
    EXPECT_TRUE(sim.actuations.empty());
}

TEST_F(HapticsTest, WithoutActuatorsEveryTickFallsBack) {
    haptics.tick(HapticLevel::strong, std::nullopt);
    main.runPending();
    EXPECT_EQ(sim.patterns, (std::vector<Pattern>{Pattern::levelChange}));

    SimHaptics none;
    none.hasActuators = false;
    Haptics bare(none, none, main);
    bare.attach({1});
    EXPECT_TRUE(none.created.empty());
    bare.tick(HapticLevel::light, 1);
    main.runPending();
    EXPECT_EQ(none.patterns, (std::vector<Pattern>{Pattern::alignment}));
}

TEST_F(HapticsTest, AFallbackThatPlaysNothingIsNeverQueued) {
    SimHaptics silent;
    silent.hasActuators = false;
    silent.hasSystemFeedback = false;
    Haptics bare(silent, silent, main);
    bare.tick(HapticLevel::strong, std::nullopt);
    bare.tick(HapticLevel::light, 1);
    EXPECT_EQ(main.pendingCount(), 0u);
}

} // namespace
} // namespace ferlune
