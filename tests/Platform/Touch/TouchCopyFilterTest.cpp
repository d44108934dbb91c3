#include "Platform/Touch/TouchCopyFilter.h"

#include "GestureCore/GestureEngine.h"
#include "Linux/RecordedStreams.h"
#include "Platform/Touch/Linux/EvdevFrameAssembler.h"

#include <gtest/gtest.h>

#include <linux/input.h>

#include <set>

namespace ferlune {
namespace {

using Event = TouchCopyFilter::Event;
using Events = TouchCopyFilter::Events;

// The scenarios of rim-gestures.yml, in their order there (make-rim-gestures.py says what each does).
enum Scenario {
    middle,
    edgeSlide,
    edgeGivenUp,
    cornerDoubleTap,
    cornerSingleTap,
    clickInSlide,
    scrollInSlide,
    middleDropped,
    cornerLongPress,
    outOfTheCorner,
    scenarioCount
};

const EvdevRecording& rimGestures() {
    static const EvdevRecording recording = loadRecording("rim-gestures.yml");
    return recording;
}

// The events of one scenario: scenarios are a second apart, the strokes within one closer.
std::vector<EvdevRecording::Event> scenario(Scenario which) {
    const auto& events = rimGestures().events;
    std::vector<std::vector<EvdevRecording::Event>> scenarios(1);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0 && events[i].time() - events[i - 1].time() > 0.6) {
            scenarios.emplace_back();
        }
        scenarios.back().push_back(events[i]);
    }
    EXPECT_EQ(scenarios.size(), static_cast<std::size_t>(scenarioCount));
    return scenarios.size() > static_cast<std::size_t>(which) ? scenarios[which] : std::vector<EvdevRecording::Event>{};
}

Events plain(const std::vector<EvdevRecording::Event>& events) {
    Events result;
    for (const auto& event : events) {
        result.push_back({event.type, event.code, event.value});
    }
    return result;
}

// The road of a live trackpad in small: each frame is assembled and judged by a gesture engine with every slot
// active, and the filter hears the engine's verdict before the frame's events, as the reader hands them over.
struct Replay {
    EvdevFrameAssembler assembler{rimGestures().description};
    GestureEngine engine;
    EngineContext context;
    TouchCopyFilter filter{rimGestures().description.slotCount()};
    Events copy;
    Events frame;
    // Times of the frames in which a click ended a hold.
    std::vector<double> clicks;
    // When the copy was told of BTN_TOUCH going down (1) and up (0), in the recording's time.
    std::vector<std::pair<double, int>> touchChanges;
    std::size_t seen = 0;
    double lastTime = 0;

    void noteTouchChanges() {
        for (; seen < copy.size(); ++seen) {
            if (copy[seen].type == EV_KEY && copy[seen].code == BTN_TOUCH) {
                touchChanges.emplace_back(lastTime, copy[seen].value);
            }
        }
    }

    Replay() {
        context.width = rimGestures().description.widthMM();
        context.height = rimGestures().description.heightMM();
        context.activeSlots = EnumSet<Slot>::all();
        filter.grabbed();
    }

    void play(const std::vector<EvdevRecording::Event>& events) {
        for (const auto& event : events) {
            lastTime = event.time();
            frame.push_back({event.type, event.code, event.value});
            const bool complete = assembler.feed(event.type, event.code, event.value);
            if (event.type != EV_SYN || event.code != SYN_REPORT) {
                continue;
            }
            filter.expire(lastTime, copy);
            if (complete) {
                std::vector<TouchPoint> touches;
                for (const RawContact& contact : assembler.frame()) {
                    touches.push_back(
                        {contact.id, contact.x * context.width, contact.y * context.height, contact.majorAxis});
                }
                const EngineEvents verdict = engine.process(touches, lastTime, context);
                filter.follow({verdict.begin(), verdict.size()},
                              engine.clickHoldDeadline(lastTime, context.feel.doubleTapMS / 1000), copy);
            }
            for (const Event& each : frame) {
                if (filter.feed(each, copy)) {
                    clicks.push_back(lastTime);
                    // The owner cancels the gesture that held, as a click during a slide does.
                    const EngineEvents cancelled = engine.reset(false);
                    filter.follow({cancelled.begin(), cancelled.size()}, std::nullopt, copy);
                    filter.update(copy);
                }
            }
            frame.clear();
            noteTouchChanges();
        }
    }

    // Long after the scenario, when every deadline has passed.
    void settle() {
        lastTime += 10;
        filter.expire(lastTime, copy);
        noteTouchChanges();
    }
};

// What the compositor makes of the copy's events: its contacts frame by frame, and its keys.
struct CopyView {
    std::vector<RawTouchFrame> frames;
    std::set<std::int32_t> contactIDs;
    int touchDowns = 0;
    int clickDowns = 0;
    bool endsLifted = true;
};

CopyView view(const Events& copy) {
    CopyView result;
    EvdevFrameAssembler assembler(rimGestures().description);
    std::map<std::uint16_t, std::int32_t> keys;
    for (const Event& event : copy) {
        if (event.type == EV_KEY) {
            if (event.value == 1 && keys[event.code] == 0) {
                result.touchDowns += event.code == BTN_TOUCH ? 1 : 0;
                result.clickDowns += event.code == BTN_LEFT ? 1 : 0;
            }
            keys[event.code] = event.value;
        }
        if (assembler.feed(event.type, event.code, event.value)) {
            result.frames.push_back(assembler.frame());
            for (const RawContact& contact : result.frames.back()) {
                result.contactIDs.insert(contact.id);
            }
        }
    }
    result.endsLifted = !assembler.hasContacts();
    for (const auto& [code, value] : keys) {
        result.endsLifted = result.endsLifted && value == 0;
    }
    return result;
}

TEST(TouchCopyFilterTest, WhatTheCopySeesOfEachRecordedGesture) {
    struct Case {
        Scenario scenario;
        // The copy gets the recorded events exactly as they came.
        bool whole;
        // Otherwise: fingers the copy saw land (tap-to-click and scrolling need them).
        int touchDowns;
    };
    const Case cases[] = {
        {middle, true, 1},
        // The finger is the edge's from the frame it lands in.
        {edgeSlide, false, 0},
        // Neither tap of the double tap, so tap-to-click never clicks.
        {cornerDoubleTap, false, 0},
        // Replayed once the double tap can no longer come: it still clicks.
        {cornerSingleTap, true, 1},
        // Neither finger: the second one's scroll is swallowed with the slide.
        {scrollInSlide, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Replay replay;
        const auto events = scenario(c.scenario);
        replay.play(events);
        replay.settle();
        const CopyView copy = view(replay.copy);
        if (c.whole) {
            EXPECT_EQ(replay.copy, plain(events));
        }
        EXPECT_EQ(copy.touchDowns, c.touchDowns);
        EXPECT_TRUE(copy.endsLifted);
        EXPECT_TRUE(replay.clicks.empty());
        EXPECT_EQ(replay.filter.heldBackFrames(), 0u);
    }
}

TEST(TouchCopyFilterTest, AnEdgeTouchGivenUpComesBackToTheCopyAsANewContact) {
    Replay replay;
    replay.play(scenario(edgeGivenUp));
    const CopyView copy = view(replay.copy);
    // Held while it could still become a slide, then given back where it is by then, and followed to the lift.
    ASSERT_FALSE(copy.frames.empty());
    ASSERT_EQ(copy.frames.front().size(), 1u);
    EXPECT_LT(copy.frames.front()[0].x, 97.0 / 102) << "it comes back where the finger is by then, not where it landed";
    EXPECT_EQ(copy.touchDowns, 1);
    EXPECT_GT(copy.frames.size(), 20u);
    EXPECT_NEAR(copy.frames[copy.frames.size() - 2][0].x, 60.0 / 102, 0.01);
    EXPECT_TRUE(copy.endsLifted);
    EXPECT_FALSE(replay.filter.isHolding());
}

TEST(TouchCopyFilterTest, ALongPressOnACornerIsNeverReplayedAsATap) {
    Replay replay;
    replay.play(scenario(cornerLongPress));
    replay.settle();
    // Replayed in a burst its frames would make a tap, and click. The copy gets the finger once it can no longer
    // be a tap, and its lift as it comes: far more apart than any tap.
    ASSERT_EQ(replay.touchChanges.size(), 2u);
    EXPECT_EQ(replay.touchChanges[0].second, 1);
    EXPECT_EQ(replay.touchChanges[1].second, 0);
    EXPECT_GT(replay.touchChanges[1].first - replay.touchChanges[0].first, 0.2);
    EXPECT_TRUE(view(replay.copy).endsLifted);
}

TEST(TouchCopyFilterTest, AFingerLeavingACornerComesToTheCopyWhereItIsAndMovesThePointerOn) {
    Replay replay;
    replay.play(scenario(outOfTheCorner));
    const CopyView copy = view(replay.copy);
    EXPECT_EQ(copy.touchDowns, 1);
    ASSERT_GT(copy.frames.size(), 20u);
    ASSERT_EQ(copy.frames.front().size(), 1u);
    // It lands on the copy once it can no longer be a tap, where it is by then, and follows the finger.
    EXPECT_LT(copy.frames.front()[0].x, 95.0 / 102);
    EXPECT_NEAR(copy.frames[copy.frames.size() - 2][0].x, 60.0 / 102, 0.01);
    EXPECT_TRUE(copy.endsLifted);
    EXPECT_EQ(replay.filter.heldBackFrames(), 0u);
}

TEST(TouchCopyFilterTest, AClickCancelsTheSlideAndReachesTheCopyWithItsFinger) {
    Replay replay;
    replay.play(scenario(clickInSlide));
    ASSERT_EQ(replay.clicks.size(), 1u);
    const CopyView copy = view(replay.copy);
    EXPECT_EQ(copy.clickDowns, 1);
    EXPECT_EQ(copy.touchDowns, 1);
    // The finger comes back in the frame of the click, and the copy follows it from there to the lift.
    ASSERT_FALSE(copy.frames.empty());
    EXPECT_EQ(copy.frames.front().size(), 1u);
    EXPECT_TRUE(copy.endsLifted);
    EXPECT_FALSE(replay.filter.isHolding());
    EXPECT_TRUE(std::holds_alternative<GestureEngine::IgnoredUntilLift>(replay.engine.phase()) ||
                std::holds_alternative<GestureEngine::Idle>(replay.engine.phase()));
}

TEST(TouchCopyFilterTest, TheGrabWaitsUntilNoFingerIsDown) {
    TouchCopyFilter filter(rimGestures().description.slotCount());
    Events copy;
    const auto events = scenario(middle);
    // The grab is wanted from the third frame on: the finger is down then, so it waits for the lift.
    int frames = 0;
    std::size_t grabbedAt = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        filter.feed({events[i].type, events[i].code, events[i].value}, copy);
        if (events[i].type == EV_SYN) {
            ++frames;
        }
        if (frames >= 3 && grabbedAt == 0 && filter.canGrab()) {
            filter.grabbed();
            grabbedAt = i + 1;
        }
        if (i + 1 < events.size() && events[i].type != EV_SYN) {
            EXPECT_FALSE(filter.canGrab()) << "never in the middle of a frame";
        }
    }
    EXPECT_EQ(grabbedAt, events.size()) << "only after the lift, the last frame";
    EXPECT_TRUE(copy.empty());
    // The next touch reaches the copy whole.
    const auto next = scenario(cornerSingleTap);
    for (const auto& event : next) {
        filter.feed({event.type, event.code, event.value}, copy);
    }
    EXPECT_EQ(copy, plain(next));
}

TEST(TouchCopyFilterTest, AButtonHeldDownKeepsTheGrabWaiting) {
    TouchCopyFilter filter(1);
    Events copy;
    filter.feed({EV_KEY, BTN_LEFT, 1}, copy);
    filter.feed({EV_SYN, SYN_REPORT, 0}, copy);
    EXPECT_FALSE(filter.canGrab());
    filter.feed({EV_KEY, BTN_LEFT, 0}, copy);
    filter.feed({EV_SYN, SYN_REPORT, 0}, copy);
    EXPECT_TRUE(filter.canGrab());
}

TEST(TouchCopyFilterTest, DroppedEventsNeverReachTheCopy) {
    const auto events = scenario(middleDropped);
    Events expected;
    bool dropping = false;
    for (const auto& event : events) {
        if (event.type == EV_SYN && event.code == SYN_DROPPED) {
            dropping = true;
        } else if (dropping) {
            dropping = !(event.type == EV_SYN && event.code == SYN_REPORT);
        } else {
            expected.push_back({event.type, event.code, event.value});
        }
    }
    ASSERT_LT(expected.size() + 3, events.size()) << "the recording drops a frame";

    // A recording keeps what the slots held: the copy gets the rest as it came.
    Replay kept;
    kept.play(events);
    EXPECT_EQ(kept.copy, expected);

    // Live, the kernel's slots replace what was lost, and the copy is brought there in one frame; then the stream
    // passes as it comes again.
    TouchCopyFilter filter(rimGestures().description.slotCount());
    filter.grabbed();
    Events copy;
    std::optional<Events> update;
    std::size_t after = 0;
    dropping = false;
    for (const auto& event : events) {
        filter.feed({event.type, event.code, event.value}, copy);
        if (event.type == EV_SYN && event.code == SYN_DROPPED) {
            dropping = true;
        } else if (dropping && event.type == EV_SYN && event.code == SYN_REPORT) {
            dropping = false;
            // What the kernel holds once the stream is whole again: the same finger, a little further on.
            TouchCopyFilter::Contact finger;
            finger.set(ABS_MT_TRACKING_ID, 209);
            finger.set(ABS_MT_POSITION_X, 555);
            finger.set(ABS_MT_POSITION_Y, 444);
            finger.set(ABS_MT_PRESSURE, 40);
            const std::size_t before = copy.size();
            filter.resync({finger}, 0, {{BTN_TOUCH, 1}, {BTN_TOOL_FINGER, 1}}, copy);
            update = Events(copy.begin() + static_cast<std::ptrdiff_t>(before), copy.end());
            after = copy.size();
        }
    }
    ASSERT_TRUE(update);
    EXPECT_EQ(*update,
              (Events{{EV_ABS, ABS_MT_POSITION_X, 555}, {EV_ABS, ABS_MT_POSITION_Y, 444}, {EV_SYN, SYN_REPORT, 0}}));
    const Events rest(copy.begin() + static_cast<std::ptrdiff_t>(after), copy.end());
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), expected.end() - static_cast<std::ptrdiff_t>(rest.size())));
    EXPECT_FALSE(rest.empty());
}

// One finger in slot 0 of a two-slot device, as small as the behaviour allows.
struct SmallDevice {
    TouchCopyFilter filter{2};
    Events copy;

    SmallDevice() { filter.grabbed(); }
    void frame(const Events& events) {
        for (const Event& event : events) {
            filter.feed(event, copy);
        }
        filter.feed({EV_SYN, SYN_REPORT, 0}, copy);
    }
    Events take() { return std::exchange(copy, {}); }
};

TEST(TouchCopyFilterTest, AHoldLiftsTheContactOnTheCopyAndItsEndGivesItBack) {
    SmallDevice device;
    device.frame({{EV_ABS, ABS_MT_TRACKING_ID, 7},
                  {EV_ABS, ABS_MT_POSITION_X, 100},
                  {EV_ABS, ABS_MT_POSITION_Y, 200},
                  {EV_KEY, BTN_TOUCH, 1},
                  {EV_KEY, BTN_TOOL_FINGER, 1}});
    device.take();

    device.filter.hold(device.copy);
    EXPECT_EQ(device.take(), (Events{{EV_ABS, ABS_MT_TRACKING_ID, -1},
                                     {EV_KEY, BTN_TOOL_FINGER, 0},
                                     {EV_KEY, BTN_TOUCH, 0},
                                     {EV_SYN, SYN_REPORT, 0}}));
    // Movement and a second finger while held: nothing at all.
    device.frame({{EV_ABS, ABS_MT_POSITION_X, 150}});
    device.frame({{EV_ABS, ABS_MT_SLOT, 1},
                  {EV_ABS, ABS_MT_TRACKING_ID, 8},
                  {EV_ABS, ABS_MT_POSITION_X, 500},
                  {EV_ABS, ABS_MT_POSITION_Y, 500},
                  {EV_KEY, BTN_TOOL_FINGER, 0},
                  {EV_KEY, BTN_TOOL_DOUBLETAP, 1}});
    EXPECT_TRUE(device.take().empty());

    // Both come back where they are now, as new contacts; the copy is left in the device's current slot.
    device.filter.release(device.copy);
    EXPECT_EQ(device.take(), (Events{{EV_ABS, ABS_MT_TRACKING_ID, 7},
                                     {EV_ABS, ABS_MT_POSITION_X, 150},
                                     {EV_ABS, ABS_MT_POSITION_Y, 200},
                                     {EV_ABS, ABS_MT_SLOT, 1},
                                     {EV_ABS, ABS_MT_TRACKING_ID, 8},
                                     {EV_ABS, ABS_MT_POSITION_X, 500},
                                     {EV_ABS, ABS_MT_POSITION_Y, 500},
                                     {EV_KEY, BTN_TOUCH, 1},
                                     {EV_KEY, BTN_TOOL_DOUBLETAP, 1},
                                     {EV_SYN, SYN_REPORT, 0}}));
    // From here the device's own frames pass as they are.
    const Events next = {{EV_ABS, ABS_MT_POSITION_Y, 520}, {EV_SYN, SYN_REPORT, 0}};
    device.frame({next[0]});
    EXPECT_EQ(device.take(), next);
}

TEST(TouchCopyFilterTest, AVerdictOnARepeatedFrameTakesEffectWithoutWaitingForTheNextEvent) {
    SmallDevice device;
    device.frame({{EV_ABS, ABS_MT_TRACKING_ID, 7}, {EV_KEY, BTN_TOUCH, 1}, {EV_KEY, BTN_TOOL_FINGER, 1}});
    device.take();
    // A resting finger sends nothing: its repeated frame is judged, and the owner settles the copy.
    device.filter.update(device.copy);
    EXPECT_TRUE(device.take().empty()) << "no verdict, nothing to do";
    const EngineEvent holdBegan = EngineEvent::cornerHoldBegan(Corner::topLeft);
    device.filter.follow({&holdBegan, 1}, std::nullopt, device.copy);
    EXPECT_TRUE(device.take().empty()) << "a verdict waits for the frame that carries it";
    device.filter.update(device.copy);
    EXPECT_EQ(device.take(), (Events{{EV_ABS, ABS_MT_TRACKING_ID, -1},
                                     {EV_KEY, BTN_TOOL_FINGER, 0},
                                     {EV_KEY, BTN_TOUCH, 0},
                                     {EV_SYN, SYN_REPORT, 0}}));
}

TEST(TouchCopyFilterTest, ACornerTouchThatEndsNoTapInItsLiftNeverReachesTheCopy) {
    SmallDevice device;
    device.filter.holdBack(1.0);
    device.frame({{EV_ABS, ABS_MT_TRACKING_ID, 7}, {EV_KEY, BTN_TOUCH, 1}, {EV_KEY, BTN_TOOL_FINGER, 1}});
    device.frame({{EV_ABS, ABS_MT_POSITION_X, 3}});
    // The lift brings the verdict: no tap, nothing waits for a second. Replayed now, land and lift would come in
    // one burst, a tap.
    device.filter.follow({}, std::nullopt, device.copy);
    device.frame({{EV_ABS, ABS_MT_TRACKING_ID, -1}, {EV_KEY, BTN_TOUCH, 0}, {EV_KEY, BTN_TOOL_FINGER, 0}});
    EXPECT_TRUE(device.take().empty());
    EXPECT_EQ(device.filter.heldBackFrames(), 0u);
    // The next touch passes as it comes.
    const Events next = {{EV_ABS, ABS_MT_TRACKING_ID, 8}, {EV_SYN, SYN_REPORT, 0}};
    device.frame({next[0]});
    EXPECT_EQ(device.take(), next);
}

TEST(TouchCopyFilterTest, GivingUpTheCopyLiftsWhatItHoldsAndStopsIt) {
    SmallDevice device;
    device.frame({{EV_ABS, ABS_MT_TRACKING_ID, 7}, {EV_KEY, BTN_TOUCH, 1}, {EV_KEY, BTN_LEFT, 1}});
    device.take();
    device.filter.ungrab(device.copy);
    EXPECT_EQ(device.take(), (Events{{EV_ABS, ABS_MT_SLOT, 0},
                                     {EV_ABS, ABS_MT_TRACKING_ID, -1},
                                     {EV_KEY, BTN_LEFT, 0},
                                     {EV_KEY, BTN_TOUCH, 0},
                                     {EV_SYN, SYN_REPORT, 0}}));
    EXPECT_FALSE(device.filter.isGrabbed());
    device.frame({{EV_ABS, ABS_MT_TRACKING_ID, -1}});
    EXPECT_TRUE(device.take().empty());
}

TEST(TouchCopyFilterTest, FramesHeldBackBeyondTheBoundAreFoldedNotLost) {
    SmallDevice device;
    device.filter.holdBack(1.0);
    device.frame({{EV_ABS, ABS_MT_TRACKING_ID, 7}, {EV_ABS, ABS_MT_POSITION_X, 0}, {EV_KEY, BTN_TOUCH, 1}});
    for (std::size_t i = 1; i <= TouchCopyFilter::maxHeldFrames + 10; ++i) {
        device.frame({{EV_ABS, ABS_MT_POSITION_X, static_cast<std::int32_t>(i)}});
    }
    EXPECT_EQ(device.filter.heldBackFrames(), TouchCopyFilter::maxHeldFrames);
    EXPECT_TRUE(device.copy.empty());
    device.filter.expire(1.0, device.copy);
    const CopyView copy = view(device.take());
    // The folded frames arrive as one: the finger lands where it had got to by then, and moves on from there.
    EXPECT_EQ(copy.touchDowns, 1);
    EXPECT_EQ(copy.frames.size(), TouchCopyFilter::maxHeldFrames);
    EXPECT_EQ(device.filter.heldBackFrames(), 0u);
}

} // namespace
} // namespace ferlune
