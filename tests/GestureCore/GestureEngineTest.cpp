#include "GestureCore/GestureEngine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace ferlune {
void PrintTo(EngineNote note, std::ostream* out) {
    *out << rawValue(note);
}
} // namespace ferlune

using namespace ferlune;
using E = EngineEvent;
using Note = EngineNote;

namespace {

// Feeds frames to one engine, the way the coordinator does, on a 120 x 75 mm surface with the default feel and
// every slot active unless a test changes the context.
class GestureEngineTest : public testing::Test {
protected:
    GestureEngineTest() {
        context.width = 120;
        context.height = 75;
        context.activeSlots = EnumSet<Slot>::all();
    }

    EngineEvents frame(double t, std::vector<TouchPoint> touches) { return engine.process(touches, t, context); }
    EngineEvents down(double t, double x, double y, double major = 0, std::int32_t id = 1) {
        return frame(t, {{id, x, y, major}});
    }
    EngineEvents lift(double t) { return frame(t, {}); }

    std::string_view phase() const { return GestureEngine::phaseName(engine.phase()); }
    double window() const { return context.feel.doubleTapMS / 1000; }

    EngineContext context;
    GestureEngine engine;
};

const EngineEvents none{};

TEST_F(GestureEngineTest, StartsIdle) {
    EXPECT_EQ(phase(), "idle");
    EXPECT_EQ(engine.note(), Note::idle);
    EXPECT_FALSE(engine.isBusy());
    EXPECT_FALSE(engine.clickHoldDeadline(0, window()));
}

// Edge candidates

TEST_F(GestureEngineTest, EdgeTouchLiftedBeforeDecidingIsCancelled) {
    EXPECT_EQ(down(0, 4, 40), (EngineEvents{E::edgeCandidate(Edge::left)}));
    EXPECT_EQ(engine.note(), Note::edgePending);
    EXPECT_EQ(engine.currentEdge(), Edge::left);
    EXPECT_TRUE(engine.isBusy());
    EXPECT_FALSE(engine.isSliding());
    EXPECT_EQ(down(0.05, 4, 41), none);
    EXPECT_EQ(lift(0.1), (EngineEvents{E::edgeCancelled(Edge::left)}));
    EXPECT_EQ(engine.note(), Note::idle);
    EXPECT_EQ(phase(), "idle");
    EXPECT_FALSE(engine.isBusy());
}

TEST_F(GestureEngineTest, StepLengthComesFromTheContextAndHasAFloor) {
    struct Case {
        std::optional<double> entry;
        double levelStep;
        double expected;
    };
    const Case cases[] = {{std::nullopt, 4, 4}, {std::nullopt, 0.2, 0.5}, {12, 4, 12}, {0.1, 4, 0.5}, {-3, 4, 0.5}};
    for (const Case& c : cases) {
        GestureEngine fresh;
        EngineContext ctx = context;
        ctx.feel.levelStepMM = c.levelStep;
        if (c.entry) {
            ctx.stepMM.set(Edge::right, *c.entry);
        }
        const std::vector<TouchPoint> touches{{1, 116, 40, 0}};
        fresh.process(touches, 0, ctx);
        const auto* pending = std::get_if<GestureEngine::EdgePending>(&fresh.phase());
        ASSERT_NE(pending, nullptr);
        EXPECT_EQ(pending->step, c.expected);
        EXPECT_EQ(pending->startX, 116);
        EXPECT_TRUE(pending->canSlide);
        EXPECT_FALSE(pending->canFlick);
    }
}

TEST_F(GestureEngineTest, SlideBeginsAndStepsInTheSameFrame) {
    down(0, 4, 30);
    EXPECT_EQ(down(0.05, 4.5, 39),
              (EngineEvents{E::edgeBegan(Edge::left), E::edgeStep(Edge::left, +1), E::edgeStep(Edge::left, +1)}));
    EXPECT_EQ(engine.note(), Note::edgeSliding);
    EXPECT_TRUE(engine.isSliding());
    const auto* active = std::get_if<GestureEngine::EdgeActive>(&engine.phase());
    ASSERT_NE(active, nullptr);
    EXPECT_DOUBLE_EQ(active->accumulated, 1);
    EXPECT_DOUBLE_EQ(active->lastAlong, 39);
}

TEST_F(GestureEngineTest, StepsPointTowardTheLargerCoordinateOnEveryEdge) {
    struct Case {
        double x0, y0, x1, y1;
        Edge edge;
        int delta;
    };
    const Case cases[] = {
        {4, 40, 4, 45, Edge::left, +1},  {4, 40, 4, 35, Edge::left, -1},   {116, 40, 116, 35, Edge::right, -1},
        {60, 71, 65, 71, Edge::top, +1}, {60, 4, 55, 4, Edge::bottom, -1}, {60, 4, 65, 4.5, Edge::bottom, +1},
    };
    for (const Case& c : cases) {
        GestureEngine fresh;
        fresh.process(std::vector<TouchPoint>{{1, c.x0, c.y0, 0}}, 0, context);
        const EngineEvents events = fresh.process(std::vector<TouchPoint>{{1, c.x1, c.y1, 0}}, 0.05, context);
        EXPECT_EQ(events, (EngineEvents{E::edgeBegan(c.edge), E::edgeStep(c.edge, c.delta)}))
            << rawValue(c.edge) << ' ' << c.delta;
    }
}

TEST_F(GestureEngineTest, SlideStopsForGoodWhenItLeavesTheActiveRange) {
    down(0, 4, 40);
    EXPECT_EQ(down(0.02, 4, 41.6), (EngineEvents{E::edgeBegan(Edge::left)}));
    EXPECT_EQ(down(0.04, 4, 50).size(), 2u);
    EXPECT_EQ(down(0.06, 4, 60).size(), 3u); // 40 ... 60 is five steps of 4 mm
    // Up to 63 counts; beyond it nothing, and not on the way back either.
    EXPECT_EQ(down(0.08, 4, 70), none);
    EXPECT_EQ(engine.note(), Note::outsideActiveArea);
    EXPECT_EQ(down(0.10, 4, 55), none);
    EXPECT_EQ(down(0.12, 4, 20), none);
    EXPECT_EQ(engine.note(), Note::outsideActiveArea);
    EXPECT_TRUE(engine.isSliding());
    EXPECT_EQ(lift(0.14), (EngineEvents{E::edgeEnded(Edge::left)}));
    EXPECT_EQ(engine.note(), Note::idle);
}

TEST_F(GestureEngineTest, TravelLeftOverAtTheRangeEndStillCountsOnTheLastFrame) {
    down(0, 4, 52);
    down(0.02, 4, 53.6); // began; 1.6 accumulated
    // 63 − 53.6 = 9.4 more: two steps, then stopped.
    EXPECT_EQ(down(0.04, 4, 70), (EngineEvents{E::edgeStep(Edge::left, +1), E::edgeStep(Edge::left, +1)}));
}

TEST_F(GestureEngineTest, ALongJumpGivesEveryStepInOrder) {
    context.stepMM.set(Edge::bottom, 0.5);
    down(0, 20, 4);
    const EngineEvents events = down(0.02, 40, 4); // 20 mm on 0.5 mm steps
    ASSERT_EQ(events.size(), 41u);
    EXPECT_EQ(events[0], E::edgeBegan(Edge::bottom));
    for (std::size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i], E::edgeStep(Edge::bottom, +1)) << i;
    }
    EXPECT_EQ(down(0.04, 39, 4), (EngineEvents{E::edgeStep(Edge::bottom, -1), E::edgeStep(Edge::bottom, -1)}));
}

TEST_F(GestureEngineTest, OneFrameYieldsABoundedNumberOfSteps) {
    // A surface of absurd size: one frame's travel is worth ~1e299 steps, and subtracting one step from it at a
    // time would never end.
    context.width = 1e300;
    context.height = 1e300;
    down(0, 4, 3e299);
    const EngineEvents events = down(0.02, 4, 6e299);
    ASSERT_EQ(events.size(), 1u + GestureEngine::maxStepsPerFrame);
    EXPECT_EQ(events[1], E::edgeStep(Edge::left, +1));
    const auto* active = std::get_if<GestureEngine::EdgeActive>(&engine.phase());
    ASSERT_NE(active, nullptr);
    EXPECT_LT(active->accumulated, active->step) << "travel past the bound is dropped, not carried";
    EXPECT_EQ(down(0.04, 4, 3e299).size(), std::size_t{GestureEngine::maxStepsPerFrame});
}

TEST_F(GestureEngineTest, UndecidedMovementWaitsThenGivesUp) {
    down(0, 4, 40);
    EXPECT_EQ(down(1.0, 5, 40.5), none); // under 1.5 mm: waits however long
    EXPECT_EQ(engine.note(), Note::edgePending);
    EXPECT_EQ(down(1.1, 7, 43.5), none); // along 3.5 < 1.3 · 3, across 3 < 3.5, 4.6 mm: still undecided
    EXPECT_EQ(down(1.2, 7.5, 44), (EngineEvents{E::edgeCancelled(Edge::left)}));
    EXPECT_EQ(engine.note(), Note::movedAcross);
    EXPECT_EQ(phase(), "ignoredUntilLift");
}

TEST_F(GestureEngineTest, MovingAcrossTheEdgeCancels) {
    down(0, 4, 40);
    EXPECT_EQ(down(0.1, 8, 41), (EngineEvents{E::edgeCancelled(Edge::left)}));
    EXPECT_EQ(engine.note(), Note::movedAcross);
    EXPECT_EQ(down(0.2, 4, 50), none);
    EXPECT_EQ(lift(0.3), none);
    EXPECT_EQ(engine.note(), Note::movedAcross);
    EXPECT_EQ(phase(), "idle");
}

TEST_F(GestureEngineTest, FlickIsJudgedOnInwardTravelAndTime) {
    context.flickEdges = {Edge::left, Edge::right};
    struct Step {
        double t, x, y;
        EngineEvents events;
        Note note;
    };
    struct Case {
        const char* name;
        double x0, y0;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"quick", 4, 40, {{0.2, 10, 41, {E::edgeFlick(Edge::left)}, Note::flick}}},
        {"right edge", 116, 40, {{0.25, 110, 39, {E::edgeFlick(Edge::right)}, Note::flick}}},
        {"short then slow",
         4,
         40,
         {{0.1, 8, 41, none, Note::edgePending}, {0.3, 8, 41, {E::edgeCancelled(Edge::left)}, Note::flickTooSlow}}},
        {"far but late", 4, 40, {{0.26, 15, 41, {E::edgeCancelled(Edge::left)}, Note::flickTooSlow}}},
        {"waits beyond the give-up distance",
         4,
         40,
         {{0.05, 9.5, 41, none, Note::edgePending}, {0.1, 11, 41, {E::edgeFlick(Edge::left)}, Note::flick}}},
        {"outward is not a flick", 6, 40, {{0.1, 4, 40.5, {E::edgeCancelled(Edge::left)}, Note::movedAcross}}},
        {"along still slides",
         4,
         40,
         {{0.1, 4.5, 44, {E::edgeBegan(Edge::left), E::edgeStep(Edge::left, +1)}, Note::edgeSliding}}},
    };
    for (const Case& c : cases) {
        GestureEngine fresh;
        fresh.process(std::vector<TouchPoint>{{1, c.x0, c.y0, 0}}, 0, context);
        for (const Step& s : c.steps) {
            EXPECT_EQ(fresh.process(std::vector<TouchPoint>{{1, s.x, s.y, 0}}, s.t, context), s.events)
                << c.name << " at " << s.t;
            EXPECT_EQ(fresh.note(), s.note) << c.name << " at " << s.t;
        }
    }
}

TEST_F(GestureEngineTest, InactiveEdgeSlotsRejectSlidesAndTouches) {
    context.activeSlots.erase(Slot::edgeLeft);
    context.flickEdges = {Edge::left};
    EXPECT_EQ(down(0, 4, 40), (EngineEvents{E::edgeCandidate(Edge::left)}));
    EXPECT_EQ(down(0.1, 4, 45), (EngineEvents{E::edgeCancelled(Edge::left)}));
    EXPECT_EQ(engine.note(), Note::inactiveSlot);
    lift(0.2);

    context.flickEdges = {};
    EXPECT_EQ(down(1, 4, 40), none);
    EXPECT_EQ(engine.note(), Note::inactiveSlot);
    EXPECT_EQ(phase(), "ignoredUntilLift");
}

TEST_F(GestureEngineTest, TouchesThatAreNotTakenStayIgnoredUntilLift) {
    context.feel.activeAreas.set(Edge::bottom, {0.5, 1});
    struct Case {
        const char* name;
        std::vector<TouchPoint> touches;
        bool blocked;
        Note note;
    };
    const Case cases[] = {
        {"two fingers", {{1, 4, 40, 0}, {2, 60, 40, 0}}, false, Note::multiFinger},
        {"blocked", {{1, 4, 40, 0}}, true, Note::blocked},
        {"palm", {{1, 4, 40, 22.5}}, false, Note::palm},
        {"middle", {{1, 60, 40, 0}}, false, Note::middle},
        {"outside the active part", {{1, 30, 3, 0}}, false, Note::outsideActiveArea},
    };
    for (const Case& c : cases) {
        GestureEngine fresh;
        EngineContext ctx = context;
        ctx.blocked = c.blocked;
        EXPECT_EQ(fresh.process(c.touches, 0, ctx), none) << c.name;
        EXPECT_EQ(fresh.note(), c.note) << c.name;
        // Moving into an edge band, or the context unblocking, changes nothing until every finger lifts.
        EXPECT_EQ(fresh.process(std::vector<TouchPoint>{{1, 4, 45, 0}}, 0.1, context), none) << c.name;
        EXPECT_EQ(fresh.process(std::vector<TouchPoint>{{1, 4, 55, 0}}, 0.2, context), none) << c.name;
        EXPECT_EQ(GestureEngine::phaseName(fresh.phase()), "ignoredUntilLift") << c.name;
        EXPECT_FALSE(fresh.isBusy()) << c.name;
        EXPECT_EQ(fresh.process({}, 0.3, context), none) << c.name;
        EXPECT_EQ(fresh.note(), c.note) << c.name;
        EXPECT_EQ(fresh.process(std::vector<TouchPoint>{{3, 4, 40, 0}}, 0.4, context),
                  (EngineEvents{E::edgeCandidate(Edge::left)}))
            << c.name;
    }
}

TEST_F(GestureEngineTest, PalmThresholdIsExclusive) {
    EXPECT_EQ(down(0, 4, 40, 22), (EngineEvents{E::edgeCandidate(Edge::left)}));
}

TEST_F(GestureEngineTest, OneFingerOfTwoLiftingDoesNotStartAGesture) {
    frame(0, {{1, 4, 40, 0}, {2, 60, 40, 0}});
    EXPECT_EQ(engine.note(), Note::multiFinger);
    EXPECT_EQ(down(0.1, 4, 40), none);
    EXPECT_EQ(down(0.2, 4, 50), none);
    EXPECT_EQ(lift(0.3), none);
    EXPECT_EQ(phase(), "idle");
}

TEST_F(GestureEngineTest, BlockingDoesNotStopAGestureUnderWay) {
    down(0, 4, 40);
    context.blocked = true;
    EXPECT_EQ(down(0.05, 4, 44), (EngineEvents{E::edgeBegan(Edge::left), E::edgeStep(Edge::left, +1)}));
    EXPECT_EQ(lift(0.1), (EngineEvents{E::edgeEnded(Edge::left)}));
}

TEST_F(GestureEngineTest, InterruptionsEndOrCancelTheEdgeGesture) {
    struct Case {
        const char* name;
        bool sliding;
        std::vector<TouchPoint> touches;
        Note note;
    };
    const Case cases[] = {
        {"second finger while pending", false, {{1, 4, 40, 0}, {2, 60, 40, 0}}, Note::secondFinger},
        {"other contact while pending", false, {{7, 4, 40, 0}}, Note::secondFinger},
        {"palm while pending", false, {{1, 4, 40, 30}}, Note::palm},
        {"second finger while sliding", true, {{1, 4, 46, 0}, {2, 60, 40, 0}}, Note::secondFinger},
        {"other contact while sliding", true, {{7, 4, 46, 0}}, Note::secondFinger},
        {"palm while sliding", true, {{1, 4, 46, 30}}, Note::palm},
    };
    for (const Case& c : cases) {
        GestureEngine fresh;
        fresh.process(std::vector<TouchPoint>{{1, 4, 40, 0}}, 0, context);
        if (c.sliding) {
            fresh.process(std::vector<TouchPoint>{{1, 4, 42, 0}}, 0.05, context);
            ASSERT_TRUE(fresh.isSliding()) << c.name;
        }
        const EngineEvent closing = c.sliding ? E::edgeEnded(Edge::left) : E::edgeCancelled(Edge::left);
        EXPECT_EQ(fresh.process(c.touches, 0.1, context), (EngineEvents{closing})) << c.name;
        EXPECT_EQ(fresh.note(), c.note) << c.name;
        EXPECT_EQ(GestureEngine::phaseName(fresh.phase()), "ignoredUntilLift") << c.name;
        EXPECT_FALSE(fresh.currentEdge()) << c.name;
    }
}

// Corners

TEST_F(GestureEngineTest, TwoQuickTapsOnACornerAreADoubleTap) {
    EXPECT_EQ(down(0, 5, 70), (EngineEvents{E::cornerTouch(Corner::topLeft)}));
    EXPECT_EQ(engine.note(), Note::cornerTouch);
    EXPECT_TRUE(engine.isCornerDown());
    EXPECT_EQ(lift(0.1), none);
    EXPECT_EQ(engine.note(), Note::cornerTapWaiting);
    EXPECT_TRUE(engine.isBusy());
    EXPECT_EQ(phase(), "idle");
    EXPECT_EQ(down(0.3, 5.5, 69), (EngineEvents{E::cornerTouch(Corner::topLeft)}));
    EXPECT_EQ(lift(0.4), (EngineEvents{E::cornerDoubleTap(Corner::topLeft)}));
    EXPECT_EQ(engine.note(), Note::doubleTap);
    EXPECT_FALSE(engine.isBusy());
    // A third tap starts afresh.
    down(0.45, 5, 70);
    EXPECT_EQ(lift(0.5), none);
    EXPECT_EQ(engine.note(), Note::cornerTapWaiting);
}

TEST_F(GestureEngineTest, SecondTapAfterTheWindowStartsANewTap) {
    down(0, 5, 70);
    lift(0.1);
    EXPECT_EQ(down(0.4, 5, 70), (EngineEvents{E::cornerTouch(Corner::topLeft)}));
    EXPECT_EQ(lift(0.5), none); // 0.4 s after the first lifted
    EXPECT_EQ(engine.note(), Note::cornerTapWaiting);
    down(0.7, 5, 70);
    EXPECT_EQ(lift(0.8), (EngineEvents{E::cornerDoubleTap(Corner::topLeft)}));
}

TEST_F(GestureEngineTest, TouchingAnotherCornerLosesTheWaitingTap) {
    down(0, 5, 70);
    lift(0.05);
    EXPECT_EQ(down(0.1, 115, 70), (EngineEvents{E::cornerTouch(Corner::topRight)}));
    EXPECT_EQ(lift(0.15), none);
    EXPECT_EQ(engine.note(), Note::cornerTapWaiting);
    down(0.2, 5, 70);
    EXPECT_EQ(lift(0.25), none);
    EXPECT_EQ(engine.note(), Note::cornerTapWaiting);
}

TEST_F(GestureEngineTest, AnyOtherTouchDownLosesTheWaitingTap) {
    down(0, 5, 70);
    lift(0.05);
    down(0.1, 60, 40); // middle
    lift(0.15);
    EXPECT_FALSE(engine.isBusy());
    down(0.2, 5, 70);
    EXPECT_EQ(lift(0.25), none);
    EXPECT_EQ(engine.note(), Note::cornerTapWaiting);
}

TEST_F(GestureEngineTest, WaitingTapExpiresOnAFrameWithoutContacts) {
    down(0, 5, 70);
    lift(0.1);
    lift(0.45); // exactly the window: still waiting
    EXPECT_TRUE(engine.isBusy());
    lift(0.46);
    EXPECT_FALSE(engine.isBusy());
    EXPECT_EQ(engine.note(), Note::cornerTapWaiting);
}

TEST_F(GestureEngineTest, InactiveCornerDoesNothing) {
    context.activeSlots.erase(Slot::cornerBottomRight);
    EXPECT_EQ(down(0, 115, 5), none);
    EXPECT_EQ(engine.note(), Note::inactiveSlot);
    EXPECT_EQ(phase(), "ignoredUntilLift");
}

TEST_F(GestureEngineTest, CornerTouchThatIsNotATap) {
    struct Case {
        const char* name;
        double t;
        std::vector<TouchPoint> touches;
        Note note;
    };
    const Case cases[] = {
        {"rests too long", 0.31, {{1, 5, 70, 0}}, Note::cornerTooLong},
        {"moves", 0.1, {{1, 7.6, 70, 0}}, Note::cornerMoved},
        {"palm", 0.1, {{1, 5, 70, 40}}, Note::palm},
        {"second finger", 0.1, {{1, 5, 70, 0}, {2, 60, 40, 0}}, Note::multiFinger},
        {"other contact", 0.1, {{2, 5, 70, 0}}, Note::multiFinger},
    };
    for (const Case& c : cases) {
        GestureEngine fresh;
        // A waiting first tap is lost as well.
        fresh.process(std::vector<TouchPoint>{{1, 5, 70, 0}}, -0.2, context);
        fresh.process({}, -0.1, context);
        fresh.process(std::vector<TouchPoint>{{1, 5, 70, 0}}, 0, context);
        EXPECT_EQ(fresh.process(std::vector<TouchPoint>{{1, 5.5, 70, 0}}, 0.3, context).size(), 0u);
        EXPECT_TRUE(fresh.isCornerDown()) << c.name;
        EXPECT_EQ(fresh.process(c.touches, c.t, context), none) << c.name;
        EXPECT_EQ(fresh.note(), c.note) << c.name;
        EXPECT_EQ(GestureEngine::phaseName(fresh.phase()), "ignoredUntilLift") << c.name;
        EXPECT_FALSE(fresh.isBusy()) << c.name;
        EXPECT_FALSE(fresh.clickHoldDeadline(c.t, window())) << c.name;
    }
}

TEST_F(GestureEngineTest, LongTapLiftsWithoutWaiting) {
    down(0, 5, 70);
    lift(0.1);
    down(0.2, 5, 70);
    EXPECT_EQ(lift(0.52), none);
    EXPECT_EQ(engine.note(), Note::cornerTooLong);
    EXPECT_FALSE(engine.isBusy());
}

TEST_F(GestureEngineTest, HoldCornerBeginsAHoldAfterTheDelay) {
    context.holdCorners = {Corner::bottomLeft};
    EXPECT_EQ(down(0, 4, 4), (EngineEvents{E::cornerTouch(Corner::bottomLeft)}));
    EXPECT_EQ(down(0.31, 5, 4), none); // a hold corner waits past the tap time
    EXPECT_TRUE(engine.isCornerDown());
    EXPECT_EQ(down(0.35, 6, 4), (EngineEvents{E::cornerHoldBegan(Corner::bottomLeft)}));
    EXPECT_EQ(engine.note(), Note::cornerHold);
    EXPECT_EQ(phase(), "cornerHold");
    EXPECT_TRUE(engine.isBusy());
    // The drift is measured from where the hold began (6, 4), not from the landing point.
    EXPECT_EQ(down(0.5, 13.5, 4), none);
    EXPECT_EQ(down(0.6, 14.1, 4), (EngineEvents{E::cornerHoldEnded(Corner::bottomLeft)}));
    EXPECT_EQ(engine.note(), Note::cornerMoved);
    EXPECT_EQ(phase(), "ignoredUntilLift");
}

TEST_F(GestureEngineTest, HoldEndsOnLiftSecondFingerOrPalm) {
    context.holdCorners = {Corner::topRight};
    struct Case {
        const char* name;
        std::vector<TouchPoint> touches;
        Note note;
        const char* phase;
    };
    const Case cases[] = {
        {"lift", {}, Note::idle, "idle"},
        {"second finger", {{1, 115, 70, 0}, {2, 60, 40, 0}}, Note::secondFinger, "ignoredUntilLift"},
        {"other contact", {{2, 115, 70, 0}}, Note::secondFinger, "ignoredUntilLift"},
        {"palm", {{1, 115, 70, 50}}, Note::palm, "ignoredUntilLift"},
    };
    for (const Case& c : cases) {
        GestureEngine fresh;
        fresh.process(std::vector<TouchPoint>{{1, 115, 70, 0}}, 0, context);
        fresh.process(std::vector<TouchPoint>{{1, 115, 70, 0}}, 0.4, context);
        ASSERT_EQ(GestureEngine::phaseName(fresh.phase()), "cornerHold") << c.name;
        EXPECT_EQ(fresh.process(c.touches, 0.5, context), (EngineEvents{E::cornerHoldEnded(Corner::topRight)}))
            << c.name;
        EXPECT_EQ(fresh.note(), c.note) << c.name;
        EXPECT_EQ(GestureEngine::phaseName(fresh.phase()), c.phase) << c.name;
    }
}

TEST_F(GestureEngineTest, HoldCornerRejections) {
    context.holdCorners = {Corner::topLeft};
    struct Case {
        const char* name;
        std::vector<std::pair<double, TouchPoint>> frames; // after landing at (5, 70) at 0
        std::optional<double> liftAt;
        Note note;
    };
    const Case cases[] = {
        {"lifts between tap time and hold delay", {{0.1, {1, 5, 70, 0}}}, 0.32, Note::cornerTooLong},
        {"moves before the delay", {{0.2, {1, 8, 70, 0}}}, std::nullopt, Note::cornerMoved},
        {"moves and is late", {{0.4, {1, 8, 70, 0}}}, std::nullopt, Note::cornerTooLong},
        {"palm at the delay", {{0.4, {1, 5, 70, 30}}}, std::nullopt, Note::palm},
    };
    for (const Case& c : cases) {
        GestureEngine fresh;
        fresh.process(std::vector<TouchPoint>{{1, 5, 70, 0}}, 0, context);
        for (const auto& [t, touch] : c.frames) {
            EXPECT_EQ(fresh.process(std::vector<TouchPoint>{touch}, t, context), none) << c.name;
        }
        if (c.liftAt) {
            EXPECT_EQ(fresh.process({}, *c.liftAt, context), none) << c.name;
        }
        EXPECT_EQ(fresh.note(), c.note) << c.name;
        EXPECT_FALSE(fresh.isBusy()) << c.name;
    }
}

TEST_F(GestureEngineTest, QuickTapsOnAHoldCornerStillDoubleTap) {
    context.holdCorners = {Corner::topLeft};
    down(0, 5, 70);
    lift(0.1);
    down(0.2, 5, 70);
    EXPECT_EQ(lift(0.3), (EngineEvents{E::cornerDoubleTap(Corner::topLeft)}));
}

// Reset and click hold

TEST_F(GestureEngineTest, ResetClosesWhatIsUnderWay) {
    context.holdCorners = {Corner::topLeft};
    struct Case {
        const char* name;
        std::vector<std::pair<double, TouchPoint>> frames;
        EngineEvents events;
    };
    const Case cases[] = {
        {"pending", {{0, {1, 4, 40, 0}}}, {E::edgeCancelled(Edge::left)}},
        {"sliding", {{0, {1, 4, 40, 0}}, {0.1, {1, 4, 46, 0}}}, {E::edgeEnded(Edge::left)}},
        {"corner down", {{0, {1, 5, 70, 0}}}, {}},
        {"holding", {{0, {1, 5, 70, 0}}, {0.4, {1, 5, 70, 0}}}, {E::cornerHoldEnded(Corner::topLeft)}},
        {"ignoring", {{0, {1, 60, 40, 0}}}, {}},
        {"idle", {}, {}},
    };
    for (bool fingersLifted : {false, true}) {
        for (const Case& c : cases) {
            GestureEngine fresh;
            for (const auto& [t, touch] : c.frames) {
                fresh.process(std::vector<TouchPoint>{touch}, t, context);
            }
            EXPECT_EQ(fresh.reset(fingersLifted), c.events) << c.name;
            EXPECT_EQ(fresh.note(), Note::idle) << c.name;
            EXPECT_EQ(GestureEngine::phaseName(fresh.phase()), fingersLifted ? "idle" : "ignoredUntilLift") << c.name;
            EXPECT_FALSE(fresh.isBusy()) << c.name;
        }
    }
}

TEST_F(GestureEngineTest, RestingFingerStaysIgnoredAfterAReset) {
    down(0, 4, 40);
    down(0.1, 4, 46);
    EXPECT_EQ(engine.reset(false), (EngineEvents{E::edgeEnded(Edge::left)}));
    EXPECT_EQ(down(0.2, 4, 56), none);
    EXPECT_EQ(lift(0.3), none);
    EXPECT_EQ(down(0.4, 4, 40), (EngineEvents{E::edgeCandidate(Edge::left)}));
}

TEST_F(GestureEngineTest, ResetDropsTheWaitingTap) {
    down(0, 5, 70);
    lift(0.05);
    engine.reset(true);
    EXPECT_FALSE(engine.isBusy());
    down(0.1, 5, 70);
    EXPECT_EQ(lift(0.15), none);
    EXPECT_EQ(engine.note(), Note::cornerTapWaiting);
}

TEST_F(GestureEngineTest, ClickHoldDeadlineCoversACornerTouchAndTheDoubleTapWindow) {
    down(9.95, 5, 70);
    EXPECT_DOUBLE_EQ(engine.clickHoldDeadline(10, 0.35).value_or(0), 10.35);
    lift(10.1);
    for (double now : {10.1, 10.3, 10.45}) {
        EXPECT_DOUBLE_EQ(engine.clickHoldDeadline(now, 0.35).value_or(0), 10.45) << now;
    }
    EXPECT_FALSE(engine.clickHoldDeadline(10.46, 0.35));
    EXPECT_FALSE(engine.clickHoldDeadline(11, 0.35));

    down(10.2, 4, 40); // an edge touch loses the tap
    EXPECT_FALSE(engine.clickHoldDeadline(10.2, 0.35));
}

TEST(GestureEnginePhase, NamesEveryCase) {
    using G = GestureEngine;
    EXPECT_EQ(G::phaseName(G::Idle{}), "idle");
    EXPECT_EQ(G::phaseName(G::IgnoredUntilLift{}), "ignoredUntilLift");
    EXPECT_EQ(G::phaseName(G::EdgePending{}), "edgePending");
    EXPECT_EQ(G::phaseName(G::EdgeActive{}), "edgeActive");
    EXPECT_EQ(G::phaseName(G::CornerDown{}), "cornerDown");
    EXPECT_EQ(G::phaseName(G::CornerHold{}), "cornerHold");
}

TEST(EngineEvent, EqualityComparesOnlyThePayloadOfTheKind) {
    EXPECT_EQ(E::edgeStep(Edge::left, 1), E::edgeStep(Edge::left, 5));
    EXPECT_NE(E::edgeStep(Edge::left, 1), E::edgeStep(Edge::left, -1));
    EXPECT_NE(E::edgeStep(Edge::left, 1), E::edgeStep(Edge::right, 1));
    EXPECT_NE(E::edgeBegan(Edge::left), E::edgeEnded(Edge::left));
    EXPECT_NE(E::cornerTouch(Corner::topLeft), E::cornerTouch(Corner::topRight));
    EngineEvent stray = E::cornerTouch(Corner::topLeft);
    stray.edge = Edge::bottom;
    EXPECT_EQ(stray, E::cornerTouch(Corner::topLeft));
}

} // namespace
