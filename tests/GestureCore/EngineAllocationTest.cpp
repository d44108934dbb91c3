// Counts allocations around engine calls through the replaced global operator new of this test program.
#include "GestureCore/GestureEngine.h"
#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ferlune;

namespace {

struct Frame {
    double t;
    std::vector<TouchPoint> touches;
};

// Frames that pass through every phase and most of their waiting and rejecting paths.
std::vector<Frame> session() {
    std::vector<Frame> frames;
    double t = 0;
    auto add = [&](std::vector<TouchPoint> touches) {
        frames.push_back({t, std::move(touches)});
        t += 0.011;
    };
    for (int i = 0; i < 3; ++i) {
        add({});
    }
    // A slide up the right edge, past the active range and back.
    for (double y = 20; y <= 70; y += 0.7) {
        add({{1, 116, y, 0}});
    }
    add({{1, 116, 50, 0}});
    add({});
    // A double tap, a hold and a flick.
    for (int tap = 0; tap < 2; ++tap) {
        add({{2, 5, 70, 0}});
        add({{2, 5.2, 70, 0}});
        add({});
    }
    for (int i = 0; i < 40; ++i) {
        add({{3, 4, 4, 0}});
    }
    add({});
    add({{4, 4, 40, 0}});
    add({{4, 7, 40, 0}});
    add({{4, 12, 40, 0}});
    add({});
    // A palm, two fingers and the middle.
    add({{5, 60, 40, 40}});
    add({{5, 61, 40, 40}, {6, 20, 20, 5}});
    add({});
    add({{7, 60, 40, 5}});
    add({});
    return frames;
}

} // namespace

TEST(EngineAllocation, FramesWithoutEventsDoNotAllocate) {
    EngineContext context;
    context.width = 120;
    context.height = 75;
    context.activeSlots = EnumSet<Slot>::all();
    context.holdCorners = {Corner::bottomLeft};
    context.flickEdges = {Edge::left};
    context.stepMM.set(Edge::right, 2);

    const std::vector<Frame> frames = session();
    GestureEngine engine;
    std::size_t quietFrames = 0;
    std::size_t eventFrames = 0;
    for (const Frame& frame : frames) {
        const std::size_t before = allocationCount();
        const EngineEvents events = engine.process(frame.touches, frame.t, context);
        const std::size_t used = allocationCount() - before;
        if (events.empty()) {
            ++quietFrames;
            EXPECT_EQ(used, 0u) << "frame at " << frame.t;
        } else {
            ++eventFrames;
            if (events.size() <= EngineEvents::inlineCapacity) {
                EXPECT_EQ(used, 0u) << "frame at " << frame.t << " with " << events;
            }
        }
    }
    // The session must really have gone through both kinds of frame.
    EXPECT_GT(quietFrames, 50u);
    EXPECT_GT(eventFrames, 10u);
    EXPECT_NE(engine.note(), EngineNote::idle);

    // The counter does see allocations: a list past its inline capacity spills to the heap.
    const std::size_t before = allocationCount();
    EngineEvents many;
    for (std::size_t i = 0; i <= EngineEvents::inlineCapacity; ++i) {
        many.push_back(EngineEvent::edgeStep(Edge::top, +1));
    }
    EXPECT_GT(allocationCount(), before);
}
