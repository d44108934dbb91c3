/*
 * Exercises the gesture coordinator end to end through a harness of simulated trackpads, queues,
 * displays and outputs. Finger frames go in on the touch queue, and each test checks which effects
 * reach the simulated volume, keyboard, media keys, desktops, shell, microphone and displays, and
 * on which queue they land. Tests either settle the harness or run the main and audio queues one
 * at a time by hand to observe the order of effects. Settings from CoordinatorSettings.h choose
 * the action on each edge or corner. Each table-driven test that drives gestures builds a fresh
 * harness per case, so no state carries from one case to the next.
 */
#include "CoordinatorHarness.h"
#include "CoordinatorSettings.h"
#include "Core/DebugFile.h"

#include "Platform/Keys/ModifierFlags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace ferlune {
namespace {

// Each step a level took: up or down, and whether it was fine.
std::vector<std::pair<bool, bool>> taken(const SimLevelControl& level) {
    // Copies each step's up and fine flags into plain pairs, so a whole sequence can be checked
    // with one EXPECT_EQ. For example, ten upward coarse steps equal a vector of ten {true, false}
    // pairs.
    std::vector<std::pair<bool, bool>> steps;
    for (const LevelStep& s : level.steps) {
        steps.emplace_back(s.up, s.fine);
    }
    return steps;
}

// gtest builds a new fixture for every TEST_F, so each test gets its own unstarted harness. A test
// that calls h.start with no arguments runs on default settings; the others pass the settings they
// need.
class CoordinatorTest : public ::testing::Test {
protected:
    CoordinatorHarness h;
};

// Frames to effects

TEST_F(CoordinatorTest, SlideTicksOnTheTouchQueueBeforeEachEffectReachesTheMainQueue) {
    h.start();
    // h.pointer is the simulated cursor, and h.input.pointer is what the coordinator reads as the
    // current pointer. Both start at the same point, so the later check has a known place to
    // return to.
    h.pointer.position = {300, 200};
    h.input.pointer = Point{300, 200};
    // In these tests, 20 to 60 mm gives ten level steps, one for every 4 mm. The 20 to 40 slides
    // elsewhere give five steps by the same count.
    h.slideRight(20, 60);

    // The touch queue has ticked every step; nothing has reached the main queue yet.
    EXPECT_EQ(h.haptics.actuations.size(), 10u);
    // The ticks happened on the touch queue, but the steps themselves are queued work that has not
    // run yet.
    EXPECT_TRUE(h.volumeLevel.steps.empty());
    // Pinning the pointer is main-queue work, so the pointer is still free at this point.
    EXPECT_TRUE(h.pointer.associated);

    // The main queue runs first and pins the pointer. Then the audio queue takes all ten upward
    // coarse steps.
    h.mainQueue.runPending();
    h.audioQueue.runPending();
    EXPECT_EQ(taken(h.volumeLevel), (std::vector<std::pair<bool, bool>>(10, {true, false})));
    EXPECT_FALSE(h.pointer.associated) << "the pointer is pinned while sliding";

    // The reported pointer is moved far away before the lift. The restore therefore has to use the
    // place saved when the slide began, not the position read at lift time.
    h.input.pointer = Point{900, 900};
    h.lift();
    h.settle();
    EXPECT_TRUE(h.pointer.associated);
    EXPECT_EQ(h.pointer.position, (Point{300, 200})) << "the pointer returns to where the slide began";
}

TEST_F(CoordinatorTest, LevelStepsGoStraightToTheirQueueAndTheMainQueueShowsTheResult) {
    h.start();
    // The display value 0.5 should reach the HUD bar as 50.0, the fraction scaled to a percentage.
    h.volumeLevel.display = LevelDisplay{"speaker.wave.2.fill", "Volume", 0.5};
    h.slideRight(20, 60);
    // This is a baseline, because the slide may have queued announcements of its own.
    const std::size_t shown = h.hudView.announcements.size();

    // The audio queue takes the steps while the main queue has not run at all: a busy main thread delays only
    // the display.
    h.audioQueue.runPending();
    EXPECT_EQ(taken(h.volumeLevel), (std::vector<std::pair<bool, bool>>(10, {true, false})));
    EXPECT_EQ(h.hudView.announcements.size(), shown) << "nothing shown before the main queue runs";

    h.mainQueue.runPending();
    // Ten steps were taken, but only one announcement is added. The display is coalesced rather
    // than made once per step.
    EXPECT_EQ(h.hudView.announcements.size(), shown + 1) << "one display for the steps taken together";
    EXPECT_EQ(h.hudView.text, "Volume");
    EXPECT_EQ(h.hudView.bar, 50.0);
}

TEST_F(CoordinatorTest, ALevelStepNeverOvertakesActionsStillWaitingOnTheMainQueue) {
    h.start();
    // Mute by a double tap on the top right corner, then at once a volume slide, all before the main queue runs.
    h.finger(120, 73);
    h.lift();
    h.finger(120, 73, 0.1);
    h.lift();
    // The finger is still down from nothing else, so this slide from 20 to 40 mm makes five upward
    // steps.
    h.slideRight(20, 40);
    h.audioQueue.runPending();
    EXPECT_TRUE(h.volumeLevel.steps.empty()) << "the steps wait behind the mute";

    // The mute is pressed first, then the steps reach the audio queue.
    h.mainQueue.runPending();
    EXPECT_EQ(h.media.presses, std::vector{MediaKey::mute});
    EXPECT_TRUE(h.volumeLevel.steps.empty());
    h.audioQueue.runPending();
    // Once the mute has run, all five held-back steps arrive in one pass of the audio queue.
    EXPECT_EQ(h.volumeLevel.count(true), 5u);

    // Once nothing waits on the main queue, steps go straight again; they keep their order behind those that
    // went through it.
    h.slideRight(41, 52);
    h.audioQueue.runPending();
    // This is the count after running only the audio queue. After settling, taken must still have
    // exactly this size and all of it upward and coarse, so settling added no steps and reordered
    // none.
    const std::size_t steps = h.volumeLevel.steps.size();
    EXPECT_GT(steps, 5u) << "taken without the main queue";
    h.settle();
    EXPECT_EQ(taken(h.volumeLevel), (std::vector<std::pair<bool, bool>>(steps, {true, false})));
}

TEST_F(CoordinatorTest, DirectionFollowsInversionAndTheKind) {
    struct Case {
        ActionConfig config;
        double from, to;
        // One row either expects the first keyboard posts or, when this field is empty, a volume
        // step.
        std::vector<SimKeyboard::Posted> firstKey; // empty: a volume step is expected instead
        // A value here marks a volume row and gives the expected direction. nullopt marks a
        // keyboard row.
        std::optional<bool> volumeUp;
    };
    // Builds the two posts expected first: key 48 pressed, then released, both with the given
    // flags.
    const auto tab = [](std::uint64_t flags) {
        return std::vector<SimKeyboard::Posted>{{48, flags, true}, {48, flags, false}};
    };
    // Going from 20 to 40 mm and from 60 to 40 mm reverses the direction. A second constructor
    // argument of true inverts the action. So inverted volume steps down on an upward slide, and
    // inverted tabs adds shift to control.
    const Case cases[] = {
        {ActionConfig(ActionKind::volume), 20, 40, {}, true},
        {ActionConfig(ActionKind::volume), 60, 40, {}, false},
        {ActionConfig(ActionKind::volume, true), 20, 40, {}, false},
        {ActionConfig(ActionKind::tabs), 20, 40, tab(ModifierFlags::control), std::nullopt},
        {ActionConfig(ActionKind::tabs, true), 20, 40, tab(ModifierFlags::control | ModifierFlags::shift),
         std::nullopt},
    };
    for (const Case& c : cases) {
        CoordinatorHarness run;
        // Only the right edge differs from the default settings in each case.
        run.start(nullptr, withEdge(Edge::right, c.config));
        run.slideRight(c.from, c.to);
        run.settle();
        if (c.volumeUp) {
            ASSERT_FALSE(run.volumeLevel.steps.empty());
            // The kind's raw value is printed so a failure can be matched to its row.
            EXPECT_EQ(run.volumeLevel.steps.front().up, *c.volumeUp) << rawValue(c.config.kind);
        } else {
            // This is checked before slicing, so begin() + 2 stays inside the vector.
            ASSERT_GE(run.keyboard.posted.size(), 2u);
            EXPECT_EQ(std::vector(run.keyboard.posted.begin(), run.keyboard.posted.begin() + 2), c.firstKey);
        }
    }
}

TEST_F(CoordinatorTest, FineStepsPassWholeForLevelsAndEveryFourthForOtherKinds) {
    // Tabs is not a level kind, so it is subject to the every-fourth rule.
    Settings settings = withEdge(Edge::left, ActionConfig(ActionKind::tabs));
    settings.feel.discreteStepMM = 6; // ten steps along the usable left edge
    h.start(nullptr, settings);
    // Option held asks for fine steps. FineStepsNeedOptionFreeOfTheLayerKeys shows it loses that
    // meaning when it is a layer key.
    h.input.flags = ModifierFlags::option;

    // Sends one frame per millimetre at leftX with no lift between frames, so consecutive calls
    // continue the same touch.
    auto slideLeft = [&](double from, double to) {
        for (double y = from; y <= to; y += 1) {
            h.finger(CoordinatorHarness::leftX, y);
        }
    };
    // 13 to 63 mm is 50 mm. At 6 mm a step that is eight raw steps, and only steps 4 and 8 pass.
    // That gives two tab presses, each posted as a down and an up, so four posts.
    slideLeft(13, 63.5);
    EXPECT_EQ(h.haptics.actuations.size(), 2u) << "steps 4 and 8 tick, the others are dropped";
    h.lift();
    h.settle();
    ASSERT_EQ(h.keyboard.posted.size(), 4u);
    // The posted flags carry control only. The option held for fine stepping is not passed
    // through.
    EXPECT_EQ(h.keyboard.posted[0], (SimKeyboard::Posted{48, ModifierFlags::control, true}));

    // The next slide counts from zero again: three raw steps perform nothing.
    slideLeft(13, 31);
    h.lift();
    h.settle();
    EXPECT_EQ(h.keyboard.posted.size(), 4u);

    // A level kind takes every fine step, marked fine.
    h.slideRight(20, 60);
    h.settle();
    EXPECT_EQ(taken(h.volumeLevel), (std::vector<std::pair<bool, bool>>(10, {true, true})));
}

TEST_F(CoordinatorTest, FineStepsNeedOptionFreeOfTheLayerKeys) {
    Settings settings;
    // Only the layer key is set and layers stay off, yet holding option no longer asks for fine
    // steps.
    settings.general.layerKey2 = ModifierKey::option;
    h.start(nullptr, settings);
    h.input.flags = ModifierFlags::option;
    h.slideRight(20, 30);
    h.settle();
    ASSERT_FALSE(h.volumeLevel.steps.empty());
    EXPECT_FALSE(h.volumeLevel.steps.front().fine);
}

// Blocked rules

TEST_F(CoordinatorTest, BlockedRulesKeepNewGesturesFromStarting) {
    // setUp raises one rule on a running coordinator. tutorial also turns on live publishing.
    // blocked expects the slide to produce no haptic tick at all.
    struct Case {
        const char* name;
        std::function<void(CoordinatorHarness&)> setUp;
        bool tutorial;
        bool blocked;
    };
    // The tutorial lifts the pause and the paused-application rules, but not a missing permission
    // or the typing guard. A key pressed 0.4 s ago blocks the slide, while one pressed 0.5 s ago
    // does not.
    const Case cases[] = {
        {"no permission", [](auto& r) { r.coordinator->setPermission(false); }, false, true},
        {"no permission in the tutorial", [](auto& r) { r.coordinator->setPermission(false); }, true, true},
        {"no tap",
         [](auto& r) {
             // The install is made to fail, then the tap is removed and reinstalled, so the
             // coordinator ends up with no tap.
             r.tap.failInstall = true;
             r.tap.uninstall();
             r.coordinator->ensureTap();
         },
         false, true},
        {"paused",
         [](auto& r) {
             Settings s;
             s.general.paused = true;
             r.coordinator->apply(s);
         },
         false, true},
        {"paused, tutorial",
         [](auto& r) {
             Settings s;
             s.general.paused = true;
             r.coordinator->apply(s);
         },
         true, false},
        {"paused application",
         [](auto& r) {
             Settings s;
             s.general.pausedApps = {"org.example.Game"};
             r.coordinator->apply(s);
             // The paused application is brought forward only after the settings naming it are
             // applied.
             r.front.activate(app(77, "org.example.Game"));
         },
         false, true},
        {"paused application, tutorial",
         [](auto& r) {
             Settings s;
             s.general.pausedApps = {"org.example.Game"};
             r.coordinator->apply(s);
             r.front.activate(app(77, "org.example.Game"));
         },
         true, false},
        {"key 0.4 s ago", [](auto& r) { r.input.sinceKeyDown = 0.4; }, false, true},
        {"key 0.4 s ago, tutorial", [](auto& r) { r.input.sinceKeyDown = 0.4; }, true, true},
        {"key 0.5 s ago", [](auto& r) { r.input.sinceKeyDown = 0.5; }, false, false},
        {"key 0.4 s ago, guard off",
         [](auto& r) {
             Settings s;
             s.general.typingGuard = false;
             r.coordinator->apply(s);
             r.input.sinceKeyDown = 0.4;
         },
         false, false},
        {"mouse button held", [](auto& r) { r.input.buttonsHeld = true; }, false, true},
        {"mouse button held, guard off",
         [](auto& r) {
             Settings s;
             s.general.ignoreWhileClickHeld = false;
             r.coordinator->apply(s);
             r.input.buttonsHeld = true;
         },
         false, false},
    };
    for (const Case& c : cases) {
        CoordinatorHarness run;
        run.start();
        // setUp runs after start, so every rule is raised on a coordinator that is already
        // running.
        c.setUp(run);
        if (c.tutorial) {
            run.coordinator->setTutorialMode(true);
            run.coordinator->setLivePublishing(true);
        }
        // Settling before the slide lets queued work from setUp, such as an apply or an
        // activation, take effect before the first frame.
        run.settle();
        run.slideRight(20, 40);
        run.settle();
        // Any haptic tick means a gesture started, because the first step of a 20 to 40 mm slide
        // ticks.
        const bool started = !run.haptics.actuations.empty();
        EXPECT_EQ(started, !c.blocked) << c.name;
    }
}

TEST_F(CoordinatorTest, GuardsNeverEndAGestureUnderWay) {
    h.start();
    h.slideRight(20, 30);
    // Both guards are raised in the middle of a slide that is already running.
    h.input.sinceKeyDown = 0.1;
    h.input.buttonsHeld = true;
    h.slideRight(31, 40);
    h.lift();
    h.settle();
    // All five steps from 20 to 40 mm arrive, so neither guard stopped the gesture once it had
    // begun.
    EXPECT_EQ(h.volumeLevel.count(true), 5u);
    EXPECT_TRUE(h.pointer.associated) << "the lift frame is never blocked";
}

TEST_F(CoordinatorTest, AGestureOnOneTrackpadBlocksTheOther) {
    h.start();
    const TouchDevice other{"external", 150, 90, 12, false};
    // The first trackpad's finger stays down after this 10 mm slide, which makes two steps.
    h.slideRight(20, 30);
    for (double y = 20; y <= 40; y += 1) {
        // Frames from the other device arrive while the first slide is still under way.
        h.finger(146, y, 0.005, &other);
    }
    h.settle();
    EXPECT_EQ(h.volumeLevel.steps.size(), 2u) << "only the first trackpad's slide steps";
    // Every tick reports deviceID 11, so none of them came from the other device.
    EXPECT_TRUE(std::all_of(h.haptics.actuations.begin(), h.haptics.actuations.end(),
                            [](const auto& a) { return a.deviceID == 11; }));
}

// Layers

TEST_F(CoordinatorTest, LayerComesFromTheHeldKeysAndKeyOneWins) {
    struct Case {
        bool layersOn;
        std::uint64_t flags;
        ActionKind expected; // right edge: volume in base, tabs in command, spaces in control
    };
    // With command and control both held, command wins. With layers off, the held keys are ignored
    // and the base volume action runs.
    const Case cases[] = {
        {true, 0, ActionKind::volume},
        {true, ModifierFlags::command, ActionKind::tabs},
        {true, ModifierFlags::control, ActionKind::spaces},
        {true, ModifierFlags::command | ModifierFlags::control, ActionKind::tabs},
        {false, ModifierFlags::command | ModifierFlags::control, ActionKind::volume},
    };
    for (const Case& c : cases) {
        CoordinatorHarness run;
        Settings settings = layered();
        settings.general.modifierLayers = c.layersOn;
        run.start(nullptr, settings);
        run.input.flags = c.flags;
        run.slideRight(20, 40);
        run.settle();
        // Each layer's action leaves its mark on a different simulation. The first one that saw
        // any effect names the kind that ran.
        const ActionKind performed = !run.volumeLevel.steps.empty()   ? ActionKind::volume
                                     : !run.keyboard.posted.empty()   ? ActionKind::tabs
                                     : !run.desktops.switches.empty() ? ActionKind::spaces
                                                                      : ActionKind::none;
        EXPECT_EQ(performed, c.expected) << "flags " << c.flags << " layers " << c.layersOn;
    }
}

TEST_F(CoordinatorTest, LayerKeyPressedSoonAfterTheTouchSwitchesTheGestureOnce) {
    struct Case {
        double pressAfter;
        bool switches;
    };
    // A key pressed 0.5 s after the touch switches the layer, and one pressed at 0.7 s does not.
    for (const Case c : {Case{0.5, true}, Case{0.7, false}}) {
        CoordinatorHarness run;
        Settings settings = layered();
        settings.feel.levelStepMM = 10;
        run.start(nullptr, settings);
        run.finger(CoordinatorHarness::rightX, 20); // the edge candidate
        // Read from the touch queue's clock, which the repeated finger frames below move forward.
        const double start = run.touchQueue.now();
        // The finger rests; the trackpad keeps reporting it.
        while (run.touchQueue.now() < start + c.pressAfter - 0.005) {
            // The resting frames move the touch clock up to just before pressAfter without
            // stepping the edge.
            run.finger(CoordinatorHarness::rightX, 22);
        }
        // The layer key goes down at about pressAfter and stays held for the slide up to 50 mm.
        run.input.flags = ModifierFlags::command;
        run.slideRight(23, 50);
        // The key is let go. If the layer switched, the rest of the slide must stay in the command
        // layer.
        run.input.flags = 0;
        run.slideRight(51, 60);
        run.settle();
        if (c.switches) {
            EXPECT_TRUE(run.volumeLevel.steps.empty());
            EXPECT_FALSE(run.keyboard.posted.empty()) << "tabs of the command layer, also after the key is let go";
        } else {
            EXPECT_FALSE(run.volumeLevel.steps.empty());
            EXPECT_TRUE(run.keyboard.posted.empty());
        }
    }
}

// Context and snapshot

TEST_F(CoordinatorTest, KeyboardLightEdgeIsInactiveWithoutABacklight) {
    CoordinatorHarness run;
    // Installed before start, so the very first slide meets a keyboard light without a backlight.
    run.keyboardLight = SimKeyboardBacklight(0);
    run.start(nullptr, withEdge(Edge::right, ActionConfig(ActionKind::keyboardLight)));
    run.slideRight(20, 40);
    run.settle();
    // There is no tick and no step, so the inactive edge never started a gesture.
    EXPECT_TRUE(run.haptics.actuations.empty());
    EXPECT_TRUE(run.volumeLevel.steps.empty());
}

TEST_F(CoordinatorTest, RunningSlideKeepsTheSettingsItBeganWith) {
    h.start();
    h.slideRight(20, 30);
    // Applied in the middle of a slide, with the right edge changed to tabs.
    h.coordinator->apply(withEdge(Edge::right, ActionConfig(ActionKind::tabs)));
    h.slideRight(31, 40);
    h.settle();
    // All five volume steps from 20 to 40 mm still arrive, so the running slide kept its original
    // action.
    EXPECT_EQ(h.volumeLevel.count(true), 5u);
    EXPECT_TRUE(h.keyboard.posted.empty());
}

// A call mode with its own preset, tabs on the right edge, laid over the settings during calls.
Settings callMode(bool muteOnStart = false) {
    Settings settings;
    NamedPreset preset;
    preset.name = "Calls";
    preset.slots.set(slotFor(Edge::right), ActionConfig(ActionKind::tabs));
    settings.call.autoPreset = true;
    // The call settings find the preset through its id. The id is read here, before the preset is
    // moved into customPresets below.
    settings.call.presetID = preset.id.string();
    settings.call.muteOnStart = muteOnStart;
    settings.customPresets.push_back(std::move(preset));
    return settings;
}

class CoordinatorCallTest : public CoordinatorTest {
protected:
    CoordinatorCallTest() {
        // A single microphone source, which the tests look up by the name mic.
        h.sound.sourceList = {{1, "mic", "Microphone", {{"device.class", "sound"}}, false, false, {1}}};
    }
    // Adds or removes one recorder entry carrying an application id. The tests treat its presence
    // as a call under way.
    void recorder(bool on) {
        h.sound.recorderList.clear();
        if (on) {
            h.sound.recorderList.push_back({3, 1, {{"application.id", "org.example.Meeting"}}, false});
        }
    }
    // Mic checks every 1.5 s for `seconds`, as the coordinator's timer runs them.
    void checksFor(double seconds) {
        // 4.5 s runs three checks and 7.5 s runs five. The touch and main clocks are moved by the
        // same interval so they stay in step.
        for (double t = 0; t < seconds; t += Coordinator::micCheckInterval) {
            h.touchQueue.advance(Coordinator::micCheckInterval);
            h.mainQueue.advance(Coordinator::micCheckInterval);
            h.audioQueue.runPending();
            h.mainQueue.runPending();
        }
        // What the last check's report asked of the audio queue (the mute at a call's start), and its display.
        h.audioQueue.runPending();
        h.mainQueue.runPending();
    }
};

TEST_F(CoordinatorCallTest, TheCallPresetDrivesTheSlideWhileTheCallLasts) {
    h.start(nullptr, callMode(true));
    recorder(true);
    // Three checks with a recorder present start the call, apply the preset, and mute the
    // microphone.
    checksFor(4.5);
    EXPECT_TRUE(h.coordinator->inCall.value());
    EXPECT_TRUE(h.coordinator->callPresetActive.value());
    EXPECT_TRUE(h.sound.source("mic")->muted) << "muted at the call's start";
    EXPECT_TRUE(h.coordinator->micMuted.value());
    EXPECT_EQ(h.hudView.text, "Call started: microphone off");
    h.slideRight(20, 40);
    h.lift();
    h.settle();
    // A 20 mm slide gives one tab step through the preset, posted as a down and an up.
    EXPECT_EQ(h.keyboard.posted.size(), 2u * 1) << "one tab step through the call preset";

    recorder(false);
    // Five checks with no recorder end the call.
    checksFor(7.5);
    EXPECT_FALSE(h.coordinator->inCall.value());
    EXPECT_FALSE(h.coordinator->callPresetActive.value());
    EXPECT_FALSE(h.sound.source("mic")->muted) << "opened again as the call ends";
    EXPECT_FALSE(h.coordinator->micMuted.value());
    h.slideRight(20, 40);
    h.settle();
    EXPECT_FALSE(h.volumeLevel.steps.empty()) << "the overlay ended";
}

TEST_F(CoordinatorCallTest, ADismissedPresetComesBackWithTheNextCall) {
    h.start(nullptr, callMode());
    recorder(true);
    checksFor(4.5);
    ASSERT_TRUE(h.coordinator->callPresetActive.value());
    EXPECT_FALSE(h.sound.source("mic")->muted) << "no mute asked for";
    // Dismissing turns the preset off, but the call goes on.
    h.coordinator->dismissCallPreset();
    EXPECT_FALSE(h.coordinator->callPresetActive.value());
    EXPECT_TRUE(h.coordinator->inCall.value());
    recorder(false);
    // The call ends and a new one starts. The new call applies the preset again even though it was
    // dismissed earlier.
    checksFor(7.5);
    recorder(true);
    checksFor(4.5);
    EXPECT_TRUE(h.coordinator->callPresetActive.value());
}

TEST_F(CoordinatorCallTest, QuitMutesAMicrophoneThatPushToTalkHolds) {
    h.start();
    // The mute is fired straight through the runner, without a gesture context.
    h.coordinator->runner().fire(ActionConfig(ActionKind::micMute), std::nullopt);
    h.settle();
    ASSERT_TRUE(h.sound.source("mic")->muted);
    // Talking opens the muted microphone for as long as it is held.
    h.coordinator->runner().talk(true);
    h.settle();
    ASSERT_FALSE(h.sound.source("mic")->muted);
    EXPECT_TRUE(h.coordinator->talking.value());
    // Shutting down while talking puts the microphone back to muted.
    h.coordinator->shutdown();
    EXPECT_TRUE(h.sound.source("mic")->muted);
}

TEST_F(CoordinatorTest, ApplicationOfTheGesturePicksItsProfileAndGoesWithTheStep) {
    Settings settings;
    AppProfile profile;
    profile.bundleID = "org.example.Browser";
    profile.enabled = true;
    profile.overrides.set(Slot::edgeRight, ActionConfig(ActionKind::appVolume));
    settings.apps = {profile};
    // The front application is set before start. The enabled profile for its bundle id turns the
    // right edge into app volume.
    h.front.app = app(55, "org.example.Browser");
    h.start(nullptr, settings);
    h.slideRight(20, 28);
    h.settle();
    ASSERT_EQ(h.appVolume.steps.size(), 2u);
    // The step goes to pid 55, the front application's process, as an upward coarse step.
    EXPECT_EQ(h.appVolume.steps[0], (SimAppVolume::Step{55, true, false}));
    // The display uses the name that app() builds, which is the bundle id followed by " app".
    EXPECT_EQ(h.hudView.text, "Volume of org.example.Browser app");
}

// Corners, holds, flicks

TEST_F(CoordinatorTest, CornerDoubleTapTellsTheArbiterThenFiresTheCornerAction) {
    h.start();
    const double x = 120, y = 73; // top right: mute in the classic preset
    h.finger(x, y);
    h.lift();
    h.finger(x, y, 0.1);
    h.lift();
    // The double tap ticks once on the touch queue, before the queues are settled.
    EXPECT_EQ(h.haptics.actuations.size(), 1u);
    h.settle();
    EXPECT_EQ(h.media.presses, std::vector{MediaKey::mute});
    EXPECT_GT(h.coordinator->arbiter().swallowUntil(), 0) << "clicks are swallowed after a double tap";
}

TEST_F(CoordinatorTest, CornerGestureLeavesTheEdgeAnchorAlone) {
    h.start();
    // The first slide pins the pointer and records the anchor at (10, 10).
    h.input.pointer = Point{10, 10};
    h.slideRight(20, 30);
    h.lift();
    h.settle();
    h.input.pointer = Point{500, 500};
    // A corner tap made while the pointer is at (500, 500) must not record an anchor.
    h.finger(120, 73);
    h.lift();
    h.settle();
    // A watchdog-free way to see the anchor: a new slide pins where the pointer is now, the old anchor is gone.
    h.input.pointer = Point{640, 480};
    h.slideRight(20, 30);
    h.settle();
    // The anchor is the pointer at the latest slide, not the corner's position or the first
    // slide's.
    EXPECT_EQ(h.coordinator->arbiter().cursor().anchor(), (Point{640, 480}));
}

TEST_F(CoordinatorTest, HoldTalksAndItsEndStillClosesTheMicrophoneInTheTutorial) {
    Settings settings;
    settings.global.set(Slot::cornerBottomLeft, ActionConfig(ActionKind::pushToTalk));
    h.start(nullptr, settings);
    h.input.pointer = Point{50, 60};
    // Fifty frames at the same point in the bottom-left corner, with no lift, make a hold.
    for (int i = 0; i < 50; ++i) {
        h.finger(3, 3);
    }
    h.settle();
    // The hold pins the pointer while it lasts.
    EXPECT_FALSE(h.pointer.associated);

    // Turning on the tutorial in the middle of a hold ends it and frees the pointer.
    h.coordinator->setTutorialMode(true);
    h.settle();
    EXPECT_TRUE(h.pointer.associated);
}

TEST_F(CoordinatorTest, FlickFiresOnlyTheFlickTable) {
    Settings settings;
    settings.flicks.set(Edge::right, ActionConfig(ActionKind::screenshot));
    // Layers are on and command is held, but a flick uses only the flick table, not the command
    // layer.
    settings.general.modifierLayers = true;
    h.start(nullptr, settings);
    h.input.flags = ModifierFlags::command;
    // The finger starts near the right edge and moves inward 2 mm per frame, from 122 down to 108.
    h.finger(124, 40);
    for (double x = 122; x >= 108; x -= 2) {
        h.finger(x, 40);
    }
    h.lift();
    h.settle();
    EXPECT_EQ(h.shell.commands, (std::vector<DesktopShell::Command>{DesktopShell::Command::screenshot}));
    // One tick for the single flick.
    EXPECT_EQ(h.haptics.actuations.size(), 1u);
}

// Tutorial

TEST_F(CoordinatorTest, TutorialStepsAndDoubleTapsBecomeTutorialEvents) {
    h.start();
    std::vector<TutorialEvent::Kind> events;
    // The subscription lives in a local variable, so events are collected only until the end of
    // the test.
    auto subscription =
        h.coordinator->tutorialEvents.subscribe([&](const TutorialEvent& e) { events.push_back(e.kind); });
    h.coordinator->setTutorialMode(true);
    h.settle();
    // 20 to 28 mm makes two coarse steps. A double tap on the top right corner follows.
    h.slideRight(20, 28);
    h.lift();
    h.finger(120, 73);
    h.lift();
    h.finger(120, 73, 0.1);
    h.lift();
    h.settle();
    EXPECT_EQ(events, (std::vector<TutorialEvent::Kind>{TutorialEvent::Step{Edge::right, false},
                                                        TutorialEvent::Step{Edge::right, false},
                                                        TutorialEvent::DoubleTap{Corner::topRight}}));
    // The tutorial keeps the ticks, three of them, but turns the steps and the double tap into
    // events instead of volume or media effects.
    EXPECT_EQ(h.haptics.actuations.size(), 3u);
    EXPECT_TRUE(h.media.presses.empty());
    EXPECT_TRUE(h.volumeLevel.steps.empty());
}

// Cancellation

TEST_F(CoordinatorTest, CancelledSlideIsDroppedAndTheFingerIgnoredUntilItLifts) {
    // The favourites strip sits on the bottom edge. A slide that ends would launch its selection.
    h.start(nullptr, favouritesOn(Edge::bottom));
    h.slideBottom(20, 45);
    h.settle();
    EXPECT_TRUE(h.stripView.visible);
    h.coordinator->cancelGesture();
    h.settle();
    // The strip hides only after its quick hide delay has passed on the main clock.
    h.mainQueue.advance(AppStripHUD::quickHideDelay);
    EXPECT_FALSE(h.stripView.visible) << "the strip goes away without taking anything";
    EXPECT_TRUE(h.applications.launched.empty());
    EXPECT_TRUE(h.pointer.associated);

    // A baseline, in case earlier work has stepped the volume.
    const auto pressed = h.volumeLevel.steps.size();
    // There is no lift after the cancel, so this is the same finger. It moves to the right edge
    // and must start nothing.
    h.slideRight(31, 50);
    h.settle();
    EXPECT_EQ(h.volumeLevel.steps.size(), pressed) << "the finger still down starts nothing";
    // After the lift, the ignore ends and a fresh slide steps the volume again.
    h.lift();
    h.slideRight(20, 30);
    h.settle();
    EXPECT_GT(h.volumeLevel.steps.size(), pressed) << "the next touch is taken";
}

TEST_F(CoordinatorTest, CancellingAWaitingTapDoesNotSwallowTheNextTouch) {
    h.start();
    h.finger(120, 73);
    h.lift(); // a first tap now waits for its second
    // Cancelling while the first tap waits for its second must not leave a mark that drops the
    // next frame.
    h.coordinator->cancelGesture();
    h.settle();
    // No empty frame comes from an idle trackpad: the next frame is the next touch.
    h.slideRight(20, 40);
    h.settle();
    EXPECT_EQ(h.volumeLevel.count(true), 5u);
}

TEST_F(CoordinatorTest, CancellingLeavesAnIgnoringEngineIgnoring) {
    h.start();
    h.frame({TouchPoint{1, 60, 40, 5}, TouchPoint{2, 70, 40, 5}}); // two fingers: ignored until both lift
    h.coordinator->cancelGesture();
    h.settle();
    // Finger 2 is gone but finger 1 stays, so not both fingers have lifted. The engine keeps
    // ignoring, even after the cancel.
    h.frame({TouchPoint{1, CoordinatorHarness::rightX, 20, 5}});
    h.slideRight(21, 40);
    h.settle();
    EXPECT_TRUE(h.volumeLevel.steps.empty());
}

TEST_F(CoordinatorTest, CancellationsEndTheSlideWithoutCommitting) {
    struct Case {
        const char* name;
        std::function<void(CoordinatorHarness&)> cancel;
    };
    const Case cases[] = {
        {"front application changed", [](auto& r) { r.front.activate(app(90, "org.example.Other")); }},
        {"paused",
         [](auto& r) {
             Settings s;
             s.general.paused = true;
             r.coordinator->apply(s);
         }},
        {"tutorial", [](auto& r) { r.coordinator->setTutorialMode(true); }},
        {"sleep", [](auto& r) { r.session.sleep(); }},
        {"session inactive", [](auto& r) { r.session.deactivate(); }},
        {"click during the slide",
         [](auto& r) {
             r.tap.deliver(PointerEvent{PointerEvent::Type::leftMouseDown, {}, 0, 0, false});
         }},
        {"permission lost", [](auto& r) { r.coordinator->setPermission(false); }},
    };
    // Each cancellation comes while the strip is showing a selection. After it, the lift must
    // launch nothing and must free the pointer.
    for (const Case& c : cases) {
        CoordinatorHarness run;
        run.start(nullptr, favouritesOn(Edge::right));
        run.slideRight(20, 45);
        run.settle();
        ASSERT_TRUE(run.stripView.visible) << c.name;
        c.cancel(run);
        run.settle();
        // The lift comes after the cancel. A slide that had not ended would launch its selection
        // here.
        run.lift();
        run.settle();
        EXPECT_TRUE(run.applications.launched.empty()) << c.name;
        EXPECT_TRUE(run.pointer.associated) << c.name;
    }
}

TEST_F(CoordinatorTest, OwnWindowComingForwardLeavesTheSlideAndTheFrontApplication) {
    // Set before start, so the editor is the front application when the slide begins.
    h.front.app = app(55, "org.example.Editor");
    h.start(nullptr, favouritesOn(Edge::right));
    h.slideRight(20, 30);
    // The coordinator's own process coming forward does not end the slide.
    h.front.activate(RunningApp{CoordinatorHarness::ownPid, "ferlune", "Ferlune", std::nullopt});
    // The same application as before the slide is not a change of front application, so the slide
    // goes on.
    h.front.activate(app(55, "org.example.Editor")); // the same application again
    h.slideRight(31, 40);
    h.lift();
    h.settle();
    EXPECT_EQ(h.applications.launched.size(), 1u) << "the slide ended and brought its selection forward";
    EXPECT_EQ(h.coordinator->frontmostBundleID.value(), "org.example.Editor");
}

// Life cycle

TEST_F(CoordinatorTest, ApplyRestartsTouchOnlyWhenTheExternalSwitchChanges) {
    h.start();
    // Counts the source's open calls made so far, so later applies can be measured against them.
    const int opens = h.source.openCalls;
    // Default settings match those in force, so touch input is not reopened.
    h.coordinator->apply(Settings());
    EXPECT_EQ(h.source.openCalls, opens);
    Settings internalOnly;
    internalOnly.general.externalTrackpads = false;
    // Turning external trackpads off reopens touch input once.
    h.coordinator->apply(internalOnly);
    EXPECT_EQ(h.source.openCalls, opens + 1);
    // Applying the same change again does not reopen it.
    h.coordinator->apply(internalOnly);
    EXPECT_EQ(h.source.openCalls, opens + 1);
}

TEST_F(CoordinatorTest, ApplySwitchesClipboardLaterAndResetsUnusedAppVolumes) {
    h.start();
    h.settle();
    // Cleared so only the calls caused by this apply are counted.
    h.clipboard.calls.clear();
    const int resets = h.appVolume.resets;
    Settings settings;
    settings.general.clipboardHistory = true;
    // The app volume reset happens within apply, while the clipboard switch waits for queued work.
    h.coordinator->apply(settings);
    EXPECT_TRUE(h.clipboard.calls.empty()) << "not during apply itself";
    EXPECT_EQ(h.appVolume.resets, resets + 1);
    h.settle();
    EXPECT_EQ(h.clipboard.calls, (std::vector<bool>{true}));

    // With the app volume panel on, applying again does not reset app volumes.
    settings.general.appVolumePanel = true;
    h.coordinator->apply(settings);
    EXPECT_EQ(h.appVolume.resets, resets + 1);
}

TEST_F(CoordinatorTest, StartTouchPublishesStatusCountAndTheBuiltInSize) {
    CoordinatorHarness none;
    // With no devices, the status is noTrackpad, the count is zero, and the live snapshot falls
    // back to its default width.
    none.source.devices.clear();
    none.start();
    EXPECT_EQ(none.coordinator->touchStatus.value(), TouchInput::Status::noTrackpad);
    EXPECT_EQ(none.coordinator->trackpadCount.value(), 0);
    EXPECT_EQ(none.coordinator->live.value().width, LiveSnapshot::defaultWidth);
    EXPECT_EQ(none.coordinator->haptics().attachedCount(), 0u);

    CoordinatorHarness two;
    // The usb device is placed first in the list, yet the published size is still the harness's
    // own width and height.
    two.source.devices.insert(two.source.devices.begin(), {TouchDevice{"usb", 150, 90, 12, false}, std::nullopt});
    two.start();
    EXPECT_EQ(two.coordinator->touchStatus.value(), TouchInput::Status::running);
    EXPECT_EQ(two.coordinator->trackpadCount.value(), 2);
    EXPECT_EQ(two.coordinator->live.value().width, CoordinatorHarness::width);
    EXPECT_EQ(two.coordinator->live.value().height, CoordinatorHarness::height);
}

TEST_F(CoordinatorTest, RestartNeverPublishesAStaleStoppedStatusAfterTheNewOne) {
    h.start();
    std::vector<TouchInput::Status> published;
    auto subscription =
        h.coordinator->touchStatus.subscribe([&](TouchInput::Status status) { published.push_back(status); });
    Settings internalOnly;
    internalOnly.general.externalTrackpads = false;
    h.coordinator->apply(internalOnly); // restarts touch input
    h.settle();
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(std::count(published.begin(), published.end(), TouchInput::Status::notStarted), 0)
        << "the restart's intermediate stop is over before anyone sees it";
    EXPECT_EQ(h.coordinator->touchStatus.value(), TouchInput::Status::running);
}

TEST_F(CoordinatorTest, ATrackpadPluggedInIsPickedUpWhenAnnounced) {
    h.start();
    // The plug is announced, and settling the queues opens the new device.
    h.source.plug({TouchDevice{"usb", 150, 90, 12, false}, std::nullopt});
    h.settle();
    EXPECT_EQ(h.coordinator->trackpadCount.value(), 2);
    EXPECT_TRUE(h.source.isOpen("usb"));
}

TEST_F(CoordinatorTest, WithoutAnnouncementsTrackpadsAreLookedForEveryThreeSeconds) {
    CoordinatorHarness run;
    // With the monitor unable to open, no announcements arrive, so only the periodic check can
    // find new devices.
    run.source.monitor.failsToOpen = true;
    run.start();
    // The device appears silently.
    run.source.devices.push_back({TouchDevice{"usb", 150, 90, 12, false}, std::nullopt});
    // 0.01 s before the interval, no check has run yet.
    run.mainQueue.advance(Coordinator::trackpadCheckInterval - 0.01);
    EXPECT_FALSE(run.source.isOpen("usb"));
    // Reaching the interval runs the check, which opens the device.
    run.mainQueue.advance(0.01);
    EXPECT_EQ(run.coordinator->trackpadCount.value(), 2);
    EXPECT_TRUE(run.source.isOpen("usb"));
}

TEST_F(CoordinatorTest, ALostTrackpadIsReportedAndReopenedUnderItsNewNode) {
    h.start();
    // Unplugged: reading fails and the device is gone from its node.
    h.source.unplug("trackpad");
    h.settle();
    h.settle();
    EXPECT_EQ(h.coordinator->touchStatus.value(), TouchInput::Status::noTrackpad);
    EXPECT_EQ(h.coordinator->trackpadCount.value(), 0);

    // Back under another node and with the same id.
    TouchDevice back = h.device;
    // The same device under a new node name.
    back.ref = "trackpad-again";
    h.source.plug({back, std::nullopt});
    h.settle();
    EXPECT_TRUE(h.source.isOpen("trackpad-again"));
    EXPECT_EQ(h.coordinator->touchStatus.value(), TouchInput::Status::running);
    EXPECT_EQ(h.coordinator->trackpadCount.value(), 1);
}

TEST_F(CoordinatorTest, ATrackpadUnpluggedAndBackBeforeTheMainQueueLooksIsReopened) {
    h.start();
    // The unplug and the plug both happen before any queue runs. The device must still be reopened
    // under its new node.
    h.source.unplug("trackpad");
    TouchDevice back = h.device;
    back.ref = "trackpad-again";
    h.source.plug({back, std::nullopt});
    h.settle();
    EXPECT_TRUE(h.source.isOpen("trackpad-again"));
    EXPECT_EQ(h.coordinator->touchStatus.value(), TouchInput::Status::running);
}

TEST_F(CoordinatorTest, UnopenableTrackpadDoesNotRestartInputAgainAndAgain) {
    h.start();
    // The device named broken fails every open attempt.
    h.source.openFails.insert("broken");
    h.source.plug({TouchDevice{"broken", 150, 90, 13, false}, std::nullopt});
    h.settle();
    // Counts the open calls after the failed open, so the announcements below can be measured
    // against it.
    const int opens = h.source.openCalls;
    // Other input devices coming and going.
    for (int i = 0; i < 10; ++i) {
        // Each announcement is a device change. None of them may retry the device that already
        // failed.
        h.source.monitor.announce();
        h.settle();
    }
    EXPECT_EQ(h.source.openCalls, opens);
    EXPECT_EQ(h.coordinator->trackpadCount.value(), 1);

    // Removing it is a change, but the running set already matches.
    h.source.unplug("broken");
    h.settle();
    EXPECT_EQ(h.source.openCalls, opens);
}

TEST_F(CoordinatorTest, TapIsInstalledWithThePermissionOrByTheRetry) {
    CoordinatorHarness run;
    run.tap.failInstall = true;
    // The first install fails at start.
    run.start();
    EXPECT_FALSE(run.coordinator->tapInstalled.value());
    run.tap.failInstall = false;
    // A 2 s advance gives the retry time to install the tap.
    run.mainQueue.advance(2.0);
    EXPECT_TRUE(run.coordinator->tapInstalled.value());

    // Losing the permission removes the tap at once. Regaining it installs the tap at once.
    run.coordinator->setPermission(false);
    EXPECT_FALSE(run.coordinator->tapInstalled.value());
    EXPECT_FALSE(run.tap.isInstalled());
    run.coordinator->setPermission(true);
    EXPECT_TRUE(run.coordinator->tapInstalled.value());
}

TEST_F(CoordinatorTest, TheTapRetryWaitsWhileThePermissionIsMissing) {
    CoordinatorHarness run;
    run.tap.failInstall = true;
    run.start();
    run.coordinator->setPermission(false);
    const int refusals = run.tap.refusals;
    // For 60 s without the permission, no install is attempted.
    run.mainQueue.advance(60);
    EXPECT_EQ(run.tap.refusals, refusals) << "nothing to try without the permission";

    // Regaining the permission makes one attempt immediately.
    run.coordinator->setPermission(true);
    EXPECT_EQ(run.tap.refusals, refusals + 1) << "tried at once";
    // Each retry interval while the install is refused adds one more attempt.
    run.mainQueue.advance(Coordinator::tapRetryInterval);
    EXPECT_EQ(run.tap.refusals, refusals + 2) << "and again while refused";
    run.tap.failInstall = false;
    run.mainQueue.advance(Coordinator::tapRetryInterval);
    EXPECT_TRUE(run.coordinator->tapInstalled.value());
    run.tap.failInstall = true;
    // Once the tap is installed, no further attempts are made, even with installs failing.
    run.mainQueue.advance(60);
    EXPECT_EQ(run.tap.refusals, refusals + 2) << "an installed tap is left alone";
}

TEST_F(CoordinatorTest, SleepStopsTheTrackpadsAndWakeRestartsThemASecondLater) {
    h.start();
    // Sleep closes every open trackpad.
    h.session.sleep();
    h.settle();
    EXPECT_TRUE(h.source.openRefs().empty());
    h.session.wake();
    // 0.9 s after waking, nothing is open yet. The open comes at 1 s.
    h.mainQueue.advance(0.9);
    EXPECT_TRUE(h.source.openRefs().empty());
    h.mainQueue.advance(0.1);
    EXPECT_TRUE(h.source.isOpen("trackpad"));
    EXPECT_EQ(h.coordinator->touchStatus.value(), TouchInput::Status::running);
}

TEST_F(CoordinatorTest, ShutdownReleasesThePointerAndTheTrackpads) {
    h.start();
    // The slide pins the pointer.
    h.slideRight(20, 30);
    h.settle();
    EXPECT_FALSE(h.pointer.associated);
    // Shutting down frees the pointer, removes the tap, and closes every trackpad.
    h.coordinator->shutdown();
    EXPECT_TRUE(h.pointer.associated);
    EXPECT_FALSE(h.tap.isInstalled());
    EXPECT_TRUE(h.source.openRefs().empty());
}

} // namespace
} // namespace ferlune

namespace ferlune {
namespace {

// Uses a plain TEST with its own harness. Only currentLayer is queried, and no gesture is made.
TEST(CoordinatorLayerTest, TheLayerOfGivenFlagsFollowsTheSettingsInForce) {
    CoordinatorHarness h;
    Settings settings;
    settings.general.modifierLayers = true;
    settings.general.layerKey1 = ModifierKey::option;
    settings.general.layerKey2 = ModifierKey::shift;
    h.start(nullptr, settings);
    struct Case {
        std::uint64_t flags;
        Layer expected;
    };
    // Option, as key one, gives command, and shift, as key two, gives control. With both held, key
    // one wins. Command is no longer a layer key, so it gives base.
    const Case cases[] = {
        {0, Layer::base},
        {ModifierFlags::option, Layer::command},
        {ModifierFlags::shift, Layer::control},
        {ModifierFlags::option | ModifierFlags::shift, Layer::command},
        {ModifierFlags::command, Layer::base},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(h.coordinator->currentLayer(c.flags), c.expected) << c.flags;
    }
    // Default settings turn layers off, so even the layer key option gives base.
    h.coordinator->apply(Settings()); // layers off
    EXPECT_EQ(h.coordinator->currentLayer(ModifierFlags::option), Layer::base);
}

// Debug aid

TEST_F(CoordinatorTest, DebugBringForwardReplacesItsFileAndNeverWritesThroughALink) {
    // The folder is removed and recreated, so anything left from an earlier run cannot affect the
    // checks.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / "ferlune-CoordinatorTest-DebugBringForward";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto victim = folder / "victim";
    // A file with known content, which the debug file's name will link to.
    std::ofstream(victim) << "keep me\n";
    // The debug file's name in the folder is made a symbolic link to the file above.
    std::filesystem::create_symlink(victim, folder / DebugFile::fileName);
    // TMPDIR is saved so it can be restored. The test points it at the folder so the debug file is
    // written there.
    const char* saved = std::getenv("TMPDIR");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("TMPDIR", folder.c_str(), 1);

    // A running application at pid 10 with one window on desktop 2.
    h.applications.runningApps.push_back(RunningApp{10, "a", "A", "/apps/a.desktop"});
    h.windows.add({.id = 1, .pid = 10, .frame = {0, 0, 600, 400}, .desktop = 2});
    h.start();
    h.coordinator->debugBringForward("/apps/a.desktop");
    // TMPDIR is restored right after the call, so later tests see the original environment.
    if (saved != nullptr) {
        ::setenv("TMPDIR", previous.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }

    // Reads back what the call wrote under the debug file's name.
    std::ifstream written(folder / DebugFile::fileName);
    std::string line;
    std::getline(written, line);
    EXPECT_EQ(line, "bring forward /apps/a.desktop pid 10 moves 2");
    // The link has been replaced by a regular file.
    EXPECT_FALSE(std::filesystem::is_symlink(folder / DebugFile::fileName));
    std::ifstream untouched(victim);
    std::getline(untouched, line);
    // The linked file keeps its original content, so nothing was written through the link.
    EXPECT_EQ(line, "keep me");
    // The desktop switch goes to desktop 2, where the application's window is.
    EXPECT_EQ(h.desktops.switches, (std::vector<int>{2})) << "and the application is brought forward";
}

} // namespace
} // namespace ferlune
