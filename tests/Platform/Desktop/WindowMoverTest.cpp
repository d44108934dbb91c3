#include "Platform/Desktop/WindowMover.h"

#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "Platform/Desktop/Sim/SimWindows.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using Placement = WindowLayout::Placement;
using Result = WindowMover::Result;

constexpr std::int64_t ownPid = 4242;
constexpr std::int64_t editorPid = 77;
const Rect screen{0, 0, 1440, 900};
const Rect leftHalf{0, 0, 720, 900};
const Rect rightHalf{720, 0, 720, 900};

class WindowMoverTest : public ::testing::Test {
protected:
    WindowMoverTest() {
        front.app = RunningApp{editorPid, "org.example.Editor", "Editor", std::nullopt};
        windows.add({.id = 1, .pid = editorPid, .frame = {100, 100, 600, 400}});
        windows.activeWindow = 1;
    }

    Result apply(Placement placement) { return mover.apply(placement, std::nullopt); }
    Rect frameOf(Windows::Id id) { return *windows.frame(id); }

    SimWindows windows;
    SimFrontApplication front;
    WindowMover mover{windows, ownPid};
};

TEST_F(WindowMoverTest, HalvesThenFillTwiceRestoresTheFrameFromBeforeTheFirstMove) {
    EXPECT_EQ(apply(Placement::leftHalf), Result::moved);
    EXPECT_EQ(frameOf(1), leftHalf);
    EXPECT_EQ(apply(Placement::rightHalf), Result::moved);
    EXPECT_EQ(frameOf(1), rightHalf);
    EXPECT_EQ(apply(Placement::fill), Result::moved);
    EXPECT_EQ(frameOf(1), screen);
    EXPECT_EQ(apply(Placement::fill), Result::restored);
    EXPECT_EQ(frameOf(1), (Rect{100, 100, 600, 400}));
    EXPECT_TRUE(mover.saved().empty()) << "a restored window is forgotten";
    EXPECT_EQ(apply(Placement::leftHalf), Result::moved);
}

TEST_F(WindowMoverTest, SameHalfAgainLeavesTheWindow) {
    apply(Placement::leftHalf);
    EXPECT_EQ(apply(Placement::leftHalf), Result::unchanged);
    EXPECT_EQ(windows.moveRequests.size(), 1u);
}

TEST_F(WindowMoverTest, HowFarTheWindowGotDecidesTheResult) {
    struct Case {
        const char* name;
        std::function<Rect(Rect, Rect)> answer;
        Result expected;
    };
    const Case cases[] = {
        {"refuses to move", [](Rect, Rect before) { return before; }, Result::cannotMove},
        {"ends 30 px right of the goal",
         [](Rect goal, Rect) {
             return Rect{goal.x + 30, goal.y, 600, 900};
         },
         Result::moved},
        {"ends 60 px away but not where it was",
         [](Rect goal, Rect) {
             return Rect{goal.x + 60, 50, 500, 800};
         },
         Result::moved},
        {"keeps its place but not its size",
         [](Rect, Rect before) {
             return Rect{before.x, before.y, 700, 900};
         },
         Result::moved},
    };
    for (const Case& c : cases) {
        SimWindows sim;
        sim.add({.id = 1, .pid = editorPid, .frame = {500, 300, 600, 400}, .answer = c.answer});
        sim.activeWindow = 1;
        WindowMover m{sim, ownPid};
        EXPECT_EQ(m.apply(Placement::leftHalf, std::nullopt), c.expected) << c.name;
        if (c.expected == Result::cannotMove) {
            EXPECT_TRUE(m.saved().empty()) << c.name << ": a refused move placed nothing";
            continue;
        }
        ASSERT_EQ(m.saved().size(), 1u) << c.name;
        EXPECT_EQ(m.saved()[0].original, (Rect{500, 300, 600, 400})) << c.name;
        EXPECT_EQ(m.saved()[0].goal, leftHalf) << c.name;
    }
}

// A tiled window on a tiling manager refuses every move: each command says so, the second fill as much as the first,
// and none of them "restores" it.
TEST_F(WindowMoverTest, WindowThatRefusesMovesSaysSoEveryTime) {
    windows.find(1)->answer = [](Rect, Rect before) { return before; };
    for (const Placement placement : {Placement::fill, Placement::fill, Placement::leftHalf, Placement::fill}) {
        EXPECT_EQ(apply(placement), Result::cannotMove);
    }
    EXPECT_EQ(windows.moveRequests.size(), 4u);
}

TEST_F(WindowMoverTest, WindowMovedByHandSinceIsTreatedAsNew) {
    apply(Placement::leftHalf);
    windows.find(1)->frame = {300, 200, 640, 480};
    EXPECT_EQ(apply(Placement::fill), Result::moved);
    ASSERT_EQ(mover.saved().size(), 1u);
    EXPECT_EQ(mover.saved()[0].original, (Rect{300, 200, 640, 480}));
    EXPECT_EQ(apply(Placement::fill), Result::restored);
    EXPECT_EQ(frameOf(1), (Rect{300, 200, 640, 480}));
}

TEST_F(WindowMoverTest, FillAgainRestoresAWindowTheManagerPlacedAfterItWasSeen) {
    // Seen half-way (moved, not yet resized); the manager finishes the request before the next command.
    windows.find(1)->answer = [](Rect requested, Rect before) {
        return Rect{requested.x, requested.y, before.width, before.height};
    };
    EXPECT_EQ(apply(Placement::fill), Result::moved);
    windows.find(1)->frame = screen;
    windows.find(1)->answer = nullptr;
    EXPECT_EQ(apply(Placement::fill), Result::restored);
    EXPECT_EQ(frameOf(1), (Rect{100, 100, 600, 400}));
}

TEST_F(WindowMoverTest, WhatCannotBeMovedOrFound) {
    struct Case {
        const char* name;
        std::function<void(SimWindows&, SimFrontApplication&)> arrange;
        std::optional<RunningApp> app;
        Placement placement;
        Result expected;
    };
    const RunningApp editor{editorPid, "org.example.Editor", "Editor", std::nullopt};
    const Case cases[] = {
        {"no active window",
         [](auto& w, auto& f) {
             f.app.reset();
             w.activeWindow.reset();
         },
         std::nullopt, Placement::leftHalf, Result::noWindow},
        {"the program's own window, active", [](auto& w, auto&) { w.find(1)->pid = ownPid; }, std::nullopt,
         Placement::leftHalf, Result::noWindow},
        {"the program's own window", [](auto&, auto&) {}, RunningApp{ownPid, std::nullopt, "Ferlune", std::nullopt},
         Placement::leftHalf, Result::noWindow},
        {"no window of the application", [](auto& w, auto&) { w.windows.clear(); }, editor, Placement::leftHalf,
         Result::noWindow},
        {"full screen", [](auto& w, auto&) { w.find(1)->state.fullScreen = true; }, editor, Placement::fill,
         Result::cannotMove},
        {"frame unreadable", [](auto& w, auto&) { w.find(1)->unreadable = true; }, editor, Placement::leftHalf,
         Result::noWindow},
        {"no screen", [](auto& w, auto&) { w.screenList.clear(); }, editor, Placement::leftHalf, Result::noWindow},
    };
    for (const Case& c : cases) {
        SimWindows sim;
        SimFrontApplication f;
        f.app = editor;
        sim.add({.id = 1, .pid = editorPid, .frame = {100, 100, 600, 400}});
        sim.activeWindow = 1;
        c.arrange(sim, f);
        WindowMover m{sim, ownPid};
        EXPECT_EQ(m.apply(c.placement, c.app), c.expected) << c.name;
        EXPECT_TRUE(sim.moveRequests.empty()) << c.name;
    }
}

TEST_F(WindowMoverTest, AppWithoutDesktopEntryIsNotMistakenForTheProgram) {
    front.app = RunningApp{editorPid, std::nullopt, "xterm", std::nullopt};
    EXPECT_EQ(apply(Placement::leftHalf), Result::moved);
}

TEST_F(WindowMoverTest, ActiveWindowThatDoesNotSayWhoseItIsMoves) {
    // An Xt program or a client over ssh: no process, so no application in front.
    windows.find(1)->pid.reset();
    EXPECT_EQ(mover.apply(Placement::leftHalf, std::nullopt), Result::moved);
    EXPECT_EQ(frameOf(1), leftHalf);
    // An application without a process stands for the active window too.
    EXPECT_EQ(mover.apply(Placement::rightHalf, RunningApp{0, std::nullopt, "xmessage", std::nullopt}), Result::moved);
    EXPECT_EQ(frameOf(1), rightHalf);
}

TEST_F(WindowMoverTest, FillAgainMaximizesAWindowThatWasMaximized) {
    windows.find(1)->state.maximized = true;
    windows.find(1)->frame = screen;
    EXPECT_EQ(apply(Placement::leftHalf), Result::moved);
    EXPECT_FALSE(windows.find(1)->state.maximized);
    EXPECT_EQ(apply(Placement::fill), Result::moved);
    EXPECT_EQ(apply(Placement::fill), Result::restored);
    EXPECT_TRUE(windows.find(1)->state.maximized);
    EXPECT_EQ(windows.maximizeRequests, std::vector<Windows::Id>{1});

    // One that was not maximized comes back unmaximized.
    windows.find(1)->state.maximized = false;
    windows.find(1)->frame = {100, 100, 600, 400};
    apply(Placement::fill);
    EXPECT_EQ(apply(Placement::fill), Result::restored);
    EXPECT_FALSE(windows.find(1)->state.maximized);
    EXPECT_EQ(windows.maximizeRequests.size(), 1u);
}

TEST_F(WindowMoverTest, TakesTheActiveWindowElseTheTopMostNormalOne) {
    windows.add({.id = 2, .pid = editorPid, .frame = {50, 50, 300, 300}});
    windows.add({.id = 3, .pid = editorPid, .frame = {60, 60, 300, 300}, .normal = false});
    windows.add({.id = 4, .pid = 99, .frame = {70, 70, 300, 300}});
    windows.activeWindow = 1;
    apply(Placement::leftHalf);
    EXPECT_EQ(windows.moveRequests.back().first, 1u) << "the active window belongs to the application";

    windows.activeWindow = 4;
    mover.apply(Placement::rightHalf, front.app);
    EXPECT_EQ(windows.moveRequests.back().first, 2u) << "the top-most normal window of the application";
}

TEST_F(WindowMoverTest, StraddlingWindowGoesToTheScreenShowingMoreOfIt) {
    windows.screenList = {Windows::Screen{{0, 0, 1280, 800}, {0, 0, 1280, 770}},
                          Windows::Screen{{1280, 0, 1024, 768}, {1280, 24, 1024, 744}}};
    windows.find(1)->frame = {1000, 100, 600, 400}; // 280 px on the first screen, 320 on the second
    apply(Placement::fill);
    EXPECT_EQ(frameOf(1), (Rect{1280, 24, 1024, 744}));

    windows.find(1)->frame = {980, 100, 600, 400}; // 300 and 300: the screen listed first wins
    mover.apply(Placement::leftHalf, std::nullopt);
    EXPECT_EQ(frameOf(1), (Rect{0, 0, 640, 770}));
}

TEST_F(WindowMoverTest, RemembersAtMostThirtyWindows) {
    for (Windows::Id id = 10; id < 42; ++id) {
        windows.add({.id = id, .pid = editorPid, .frame = {100, 100, 600, 400}});
        windows.activeWindow = id;
        apply(Placement::leftHalf);
    }
    ASSERT_EQ(mover.saved().size(), WindowMover::maxEntries);
    EXPECT_EQ(mover.saved().front().window, 12u) << "the oldest go first";
}

} // namespace
} // namespace ferlune
