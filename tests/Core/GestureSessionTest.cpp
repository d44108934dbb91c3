#include "Core/GestureSession.h"

#include "ActionRunnerFixture.h"
#include "CoordinatorHarness.h"
#include "CoordinatorSettings.h"
#include "Platform/Haptics/Haptics.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Pointer/EventArbiter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ferlune {
namespace {

// A gesture session on the simulated desktop, with tabs on the right edge. The inputs it reads from its owner are
// the test's, and the test counts how often it reads them.
class GestureSessionTest : public ActionRunnerFixture {
protected:
    // A 124.8 × 76.8 mm trackpad: x = 121 lies in the right edge band, (60, 37) in the middle.
    static constexpr double rightX = 121;

    GestureSessionTest() {
        Settings settings;
        settings.global.set(slotFor(Edge::right), ActionConfig(ActionKind::tabs));
        inputs.settings = std::make_shared<const Settings>(settings);
        inputs.permitted = true;
    }

    std::unique_ptr<GestureSession> makeSession() {
        return std::make_unique<GestureSession>(
            GestureSession::Backends{.main = main,
                                     .touchQueue = touchQueue,
                                     .clock = touchQueue,
                                     .input = input,
                                     .facilities = desktop.facilities(),
                                     .haptics = haptics,
                                     .arbiter = arbiter,
                                     .runner = *runner,
                                     .tutorialEvents = tutorialEvents,
                                     .touchCopy = touchCopy},
            GestureSession::Reads{.inputs =
                                      [this] {
                                          ++inputReads;
                                          return inputs;
                                      },
                                  .tutorialMode = [this] { return inputs.tutorialMode; },
                                  .doubleTapWindow = [this] { return doubleTapWindow; }});
    }

    const GestureEngine& finger(double x, double y, const TouchDevice* on = nullptr) {
        touchQueue.advance(0.01);
        return session->process({TouchPoint{1, x, y, 5}}, touchQueue.now(), on != nullptr ? *on : device);
    }
    void lift() {
        touchQueue.advance(0.01);
        session->process({}, touchQueue.now(), device);
    }
    // One finger up the right edge in 1 mm frames, without lifting.
    void slideRight(double from, double to) {
        for (double y = from; y <= to; ++y) {
            finger(rightX, y);
        }
    }

    // What the copies of grabbed trackpads are told, where there are any.
    struct CopyLog final : TouchCopyControl {
        struct Verdict {
            std::string ref;
            std::vector<EngineEvent> events;
            std::optional<double> deadline;
        };
        void follow(const std::string& ref, std::span<const EngineEvent> events,
                    std::optional<double> clickHoldDeadline) override {
            verdicts.push_back({ref, {events.begin(), events.end()}, clickHoldDeadline});
        }
        void releaseEverything() override { ++releases; }
        std::optional<std::string> problem() const override { return std::nullopt; }

        std::vector<Verdict> verdicts;
        int releases = 0;
    };

    ManualScheduler touchQueue{100};
    TouchCopyControl* touchCopy = nullptr;
    SimEventTap& tap = desktop.tap;
    SimPointer& pointer = desktop.pointer;
    SimHaptics& actuators = desktop.haptics;
    SimInputState& input = desktop.input;
    EventArbiter arbiter{tap, pointer, main, touchQueue};
    Haptics haptics{actuators, actuators, main};
    Published<TutorialEvent> tutorialEvents;
    GestureSession::Inputs inputs;
    int inputReads = 0;
    double doubleTapWindow = 0.35;
    TouchDevice device{"trackpad", 124.8, 76.8, 11, true};
    std::unique_ptr<GestureSession> session = makeSession();
};

TEST_F(GestureSessionTest, AFingerTheEngineIgnoresReadsNothingGuardedAndPostsNothing) {
    finger(60, 37);
    main.runPending();
    const int reads = inputReads;
    const std::uint64_t builds = session->contextBuilds();
    for (int i = 0; i < 100; ++i) {
        const GestureEngine& engine = finger(60 + 0.1 * (i % 10), 37);
        ASSERT_TRUE(std::holds_alternative<GestureEngine::IgnoredUntilLift>(engine.phase()));
    }
    EXPECT_EQ(inputReads, reads) << "no lock taken";
    EXPECT_EQ(main.runPending(), 0u);
    EXPECT_EQ(session->contextBuilds(), builds);
    lift();
    EXPECT_EQ(inputReads, reads + 1) << "the lift reads again";
}

TEST_F(GestureSessionTest, ASlideActsWithWhatHeldAtItsFirstEvent) {
    slideRight(20, 32);
    main.runPending();
    const std::size_t posted = keyboard.posted.size();
    ASSERT_GT(posted, 0u);
    // Mid-slide, the settings and the front application change, and the tutorial starts.
    Settings volume;
    volume.global.set(slotFor(Edge::right), ActionConfig(ActionKind::volume));
    inputs.settings = std::make_shared<const Settings>(volume);
    inputs.frontApp = std::make_shared<const RunningApp>(RunningApp{});
    slideRight(33, 45);
    main.runPending();
    EXPECT_GT(keyboard.posted.size(), posted) << "still tabs";
}

TEST_F(GestureSessionTest, GrabbedTrackpadsHearEveryFramesVerdictAndEveryCancellation) {
    CopyLog copy;
    touchCopy = &copy;
    session = makeSession();

    // A finger in the middle, ignored until it lifts: its frames are judged too, with nothing to say.
    finger(60, 37);
    finger(61, 37);
    lift();
    ASSERT_EQ(copy.verdicts.size(), 3u);
    for (const auto& verdict : copy.verdicts) {
        EXPECT_EQ(verdict.ref, "trackpad");
        EXPECT_TRUE(verdict.events.empty());
        EXPECT_FALSE(verdict.deadline);
    }

    // An edge claims the finger in the frame it lands in; a cancellation gives everything back.
    copy.verdicts.clear();
    finger(rightX, 20);
    ASSERT_EQ(copy.verdicts.size(), 1u);
    EXPECT_EQ(copy.verdicts[0].events, std::vector<EngineEvent>{EngineEvent::edgeCandidate(Edge::right)});
    session->resetAll(false, GestureSession::Ending::cancelled);
    EXPECT_EQ(copy.releases, 1);
    lift();

    // A corner touch holds frames back until the double tap can no longer come.
    copy.verdicts.clear();
    finger(2, 2);
    ASSERT_EQ(copy.verdicts.size(), 1u);
    ASSERT_TRUE(copy.verdicts[0].deadline);
    EXPECT_NEAR(*copy.verdicts[0].deadline, touchQueue.now() + doubleTapWindow, 1e-9);
}

TEST_F(GestureSessionTest, AFrontApplicationChangeEndsOnlyAGestureBegunInFrontOfAnother) {
    struct Row {
        std::optional<std::int64_t> gesturePid;
        std::optional<std::int64_t> newPid;
        bool ends;
    };
    const Row rows[] = {
        {7, 7, false},           {7, 8, true}, {std::nullopt, std::nullopt, false}, {std::nullopt, 8, true},
        {7, std::nullopt, true},
    };
    const auto app = [](std::optional<std::int64_t> pid) -> std::optional<RunningApp> {
        if (!pid) {
            return std::nullopt;
        }
        RunningApp running;
        running.pid = *pid;
        return running;
    };
    for (const Row& row : rows) {
        session = makeSession();
        const auto gestureApp = app(row.gesturePid);
        inputs.frontApp = gestureApp ? std::make_shared<const RunningApp>(*gestureApp) : nullptr;
        slideRight(20, 30);
        session->frontApplicationChanged(app(row.newPid));
        EXPECT_EQ(finger(rightX, 31).isBusy(), !row.ends)
            << (row.gesturePid ? *row.gesturePid : 0) << " to " << (row.newPid ? *row.newPid : 0);
        lift();
        main.runPending();
    }

    // Without a gesture under way, a change does nothing at all.
    session = makeSession();
    main.runPending();
    session->frontApplicationChanged(app(9));
    EXPECT_EQ(main.runPending(), 0u);
}

TEST_F(GestureSessionTest, TheWatchdogTimesOutOnTheAppliedDoubleTapTimeNotTheCallPresets) {
    // The settings in force (as with a call preset laid over) say 600 ms, the applied ones 200 ms: 0.4 s, not 0.75.
    Settings slow = *inputs.settings;
    slow.feel.doubleTapMS = 600;
    inputs.settings = std::make_shared<const Settings>(slow);
    doubleTapWindow = 0.2;
    slideRight(20, 45);
    main.runPending();
    ASSERT_TRUE(arbiter.cursor().isPinned());
    const double last = touchQueue.now();
    touchQueue.advanceTo(last + 0.39);
    main.runPending();
    EXPECT_TRUE(arbiter.cursor().isPinned());
    touchQueue.advanceTo(last + 0.7);
    main.runPending();
    EXPECT_FALSE(arbiter.cursor().isPinned()) << "ended by the watchdog";
}

TEST_F(GestureSessionTest, KeepOnlyForgetsTheTrackpadsThatWentAway) {
    const TouchDevice other{"usb", 150, 90, 12, false};
    finger(60, 37);
    finger(75, 45, &other);
    const std::uint64_t builds = session->contextBuilds();
    session->keepOnly({device.deviceID});
    lift();
    EXPECT_EQ(session->contextBuilds(), builds) << "kept";
    EXPECT_FALSE(finger(75, 45, &other).isBusy());
    EXPECT_EQ(session->contextBuilds(), builds + 1) << "built anew";
}

TEST_F(GestureSessionTest, EffectsQueuedBeforeTheSessionWentAwayDoNothing) {
    slideRight(20, 32);
    ASSERT_GT(main.pendingCount(), 0u);
    session.reset();
    main.runPending();
    EXPECT_TRUE(keyboard.posted.empty());
    EXPECT_FALSE(arbiter.cursor().isPinned());
}

// The watchdog and the engine context, through the coordinator on the simulated desktop.
class GestureSessionInCoordinatorTest : public ::testing::Test {
protected:
    CoordinatorHarness h;
};

TEST_F(GestureSessionInCoordinatorTest, WatchdogEndsAQuietSlideAfterItsTimeOut) {
    struct Case {
        double doubleTapMS;
        double timeout;
    };
    for (const Case c : {Case{200, 0.4}, Case{350, 0.5}, Case{600, 0.75}}) {
        CoordinatorHarness run;
        Settings settings;
        settings.feel.doubleTapMS = c.doubleTapMS;
        run.start(nullptr, favouritesOn(Edge::right, settings));
        run.input.pointer = Point{300, 200};
        run.slideRight(20, 45);
        run.settle();
        const double last = run.touchQueue.now();
        run.input.pointer = Point{10, 10};
        run.touchQueue.advanceTo(last + c.timeout - 0.001);
        run.settle();
        EXPECT_TRUE(run.applications.launched.empty()) << c.doubleTapMS;
        run.touchQueue.advanceTo(last + c.timeout + 0.2);
        run.settle();
        EXPECT_EQ(run.applications.launched.size(), 1u) << "the watchdog's end commits the slide, " << c.doubleTapMS;
        EXPECT_TRUE(run.pointer.associated);
        EXPECT_EQ(run.pointer.position, (Point{300, 200}));
    }
}

TEST_F(GestureSessionInCoordinatorTest, WatchdogRunsOnlyWhileAnEngineFollowsAFinger) {
    h.start();
    const std::size_t fired = h.touchQueue.timersFired();
    h.touchQueue.advance(10);
    EXPECT_EQ(h.touchQueue.timersFired(), fired) << "no finger, no watchdog";

    h.finger(60, 40); // the middle belongs to the desktop: nothing is followed
    h.lift();
    h.touchQueue.advance(10);
    EXPECT_EQ(h.touchQueue.timersFired(), fired);

    h.slideRight(20, 30);
    h.lift();
    h.settle();
    h.touchQueue.advance(10);
    EXPECT_EQ(h.touchQueue.timersFired(), fired + 1) << "one look after the lift finds every engine idle";
    EXPECT_EQ(h.touchQueue.pendingCount(), 0u);

    // A first corner tap waits for its second while no finger is down: the watchdog ends that wait.
    h.finger(120, 73);
    h.lift();
    h.settle();
    EXPECT_EQ(h.touchQueue.pendingCount(), 1u);
    h.touchQueue.advance(10);
    EXPECT_EQ(h.touchQueue.pendingCount(), 0u);
    EXPECT_LE(h.touchQueue.timersFired(), fired + 1 + 4);
}

TEST_F(GestureSessionInCoordinatorTest, AnIdleCoordinatorFiresAtMostOneTimerASecond) {
    h.start();
    const auto fired = [&] {
        return h.touchQueue.timersFired() + h.mainQueue.timersFired() + h.audioQueue.timersFired();
    };
    const std::size_t before = fired();
    for (int step = 0; step < 600; ++step) {
        h.touchQueue.advance(0.1);
        h.audioQueue.advance(0.1);
        h.mainQueue.advance(0.1);
    }
    EXPECT_LE(fired() - before, 60u);
    EXPECT_EQ(h.touchQueue.timersFired(), 0u) << "the watchdog sleeps";
}

TEST_F(GestureSessionInCoordinatorTest, WatchdogReleasesHeldClicks) {
    h.start();
    h.finger(120, 73); // a corner touch holds clicks back
    h.settle();
    EXPECT_TRUE(h.coordinator->arbiter().holdDeadline().has_value());
    h.tap.deliver(PointerEvent{PointerEvent::Type::leftMouseDown, {}, 0, 0, false});
    EXPECT_EQ(h.coordinator->arbiter().heldCount(), 1u);
    h.touchQueue.advance(1.0);
    h.settle();
    EXPECT_EQ(h.coordinator->arbiter().heldCount(), 0u);
    EXPECT_EQ(h.tap.posted.size(), 1u) << "the held click is posted again";
    EXPECT_FALSE(h.coordinator->arbiter().holdDeadline().has_value());
}

TEST_F(GestureSessionInCoordinatorTest, TheEngineContextIsBuiltOnlyWhenWhatItIsMadeOfChanges) {
    const Settings settings = layered();
    h.start(nullptr, settings);
    const auto builds = [&] { return h.coordinator->contextBuilds(); };
    // A touch in the middle, moving, then lifted: the frames of an ordinary pointer movement.
    const auto touch = [&] {
        for (int i = 0; i < 10; ++i) {
            h.finger(60 + i * 0.3, 40);
        }
        h.lift();
        h.settle();
    };
    touch();
    const std::uint64_t first = builds();
    EXPECT_EQ(first, 1u);
    touch();
    const double sinceKeyDown = h.input.sinceKeyDown;
    h.input.sinceKeyDown = 0.1; // the typing guard blocks: only `blocked` differs
    touch();
    h.input.sinceKeyDown = sinceKeyDown;
    EXPECT_EQ(builds(), first) << "frames alone build nothing";

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"settings", [&] { h.coordinator->apply(settings); }},
        {"front application", [&] { h.front.activate(app(55, "org.example.Browser")); }},
        {"layer", [&] { h.input.flags = ModifierFlags::command; }},
        {"layer back", [&] { h.input.flags = 0; }},
        {"tutorial mode", [&] { h.coordinator->setTutorialMode(true); }},
    };
    for (const Change& change : changes) {
        const std::uint64_t before = builds();
        change.make();
        h.settle();
        touch();
        EXPECT_EQ(builds(), before + 1) << change.what;
    }
}

} // namespace
} // namespace ferlune
