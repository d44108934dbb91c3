#include "Platform/Desktop/SpaceSwitcher.h"

#include "Platform/Desktop/Sim/SimDesktops.h"
#include "Platform/Desktop/Sim/SimWindows.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

constexpr std::int64_t pid = 77;

class SpaceSwitcherTest : public ::testing::Test {
protected:
    // Bottom-most first, as the window manager stacks them.
    void window(Windows::Id id, int desktop, double width = 600, bool normal = true, std::int64_t owner = pid) {
        windows.add({.id = id, .pid = owner, .frame = {0, 0, width, 400}, .desktop = desktop, .normal = normal});
    }

    SimWindows windows;
    SimDesktops desktops;
    SpaceSwitcher switcher{windows, desktops};
};

TEST_F(SpaceSwitcherTest, MovesToTheNearestDesktopWithAWindowOfTheApplication) {
    struct Case {
        const char* name;
        int current;
        std::vector<int> desktopsBottomToTop;
        int expected;
    };
    const Case cases[] = {
        {"two to the right", 0, {2}, 2},
        {"one to the left", 3, {2}, -1},
        {"the nearer of two", 0, {3, 1}, 1},
        {"one left and one right: the top-most window's desktop wins", 1, {2, 0}, -1},
        {"the same, stacked the other way", 1, {0, 2}, 1},
        {"a window on the current desktop, others elsewhere", 1, {0, 1, 3}, 0},
        {"no window at all", 0, {}, 0},
        {"a desktop beyond the window manager's count", 0, {7}, 0},
    };
    for (const Case& c : cases) {
        SimWindows sim;
        SimDesktops row;
        row.currentDesktop = c.current;
        Windows::Id id = 1;
        for (const int desktop : c.desktopsBottomToTop) {
            sim.add({.id = id++, .pid = pid, .frame = {0, 0, 600, 400}, .desktop = desktop});
        }
        SpaceSwitcher s{sim, row};
        EXPECT_EQ(s.movesToReach(pid), c.expected) << c.name;
    }
}

TEST_F(SpaceSwitcherTest, NarrowOtherAndForeignWindowsDoNotCount) {
    window(1, 2, 100);                // as narrow as a toolbar
    window(2, 3, 600, false);         // a dialog or a dock
    window(3, 1, 600, true, pid + 1); // another application's
    EXPECT_EQ(switcher.movesToReach(pid), 0);
    window(4, 3, 101);
    EXPECT_EQ(switcher.movesToReach(pid), 3);
}

TEST_F(SpaceSwitcherTest, WindowOnEveryDesktopCountsAsOnTheCurrentOne) {
    window(1, 2);
    window(2, Windows::allDesktops);
    EXPECT_EQ(switcher.movesToReach(pid), 0);
}

TEST_F(SpaceSwitcherTest, MoveIsOneRequestAndGivesTheWaitBeforeActivating) {
    desktops.currentDesktop = 1;
    EXPECT_DOUBLE_EQ(switcher.move(2), 0.59);
    EXPECT_EQ(desktops.switches, (std::vector<int>{3}));
    EXPECT_DOUBLE_EQ(switcher.move(-3), 0.71);
    EXPECT_EQ(desktops.switches, (std::vector<int>{3, 0}));
    EXPECT_DOUBLE_EQ(switcher.move(0), 0);
    EXPECT_EQ(desktops.switches.size(), 2u);
}

TEST_F(SpaceSwitcherTest, ActivatesTheTopMostWindowOnTheCurrentDesktopFirst) {
    window(1, 0);
    window(2, 2);
    window(3, 0, 600, false);
    EXPECT_EQ(switcher.windowToActivate(pid), 1u);
    desktops.currentDesktop = 3;
    EXPECT_EQ(switcher.windowToActivate(pid), 2u) << "none here: the top-most one anywhere";
    EXPECT_EQ(switcher.windowToActivate(pid + 1), std::nullopt);
}

} // namespace
} // namespace ferlune
