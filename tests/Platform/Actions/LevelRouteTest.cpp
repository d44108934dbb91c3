/*
 * Checks that LevelRoute folds level steps for the output volume, display brightness, keyboard
 * light and app volume into batches on each control's queue, and shows the level the control
 * reached through the HUD. The fixture wires simulated services to ManualScheduler queues that
 * only run when a test calls them, so each test chooses when queued work happens. A control's step
 * can run on worker while its display runs on main, so settle drains both queues. The members are
 * declared before the objects that take them: the services and schedulers before controls, view
 * before hud, and hud before route.
 */
#include "Platform/Actions/LevelRoute.h"

#include "Platform/Actions/AppVolumeLevel.h"
#include "Platform/Actions/DisplayBrightnessLevel.h"
#include "Platform/Actions/KeyboardLightLevel.h"
#include "Platform/Actions/OutputVolumeLevel.h"
#include "Platform/Audio/Sim/SimAppVolume.h"
#include "Platform/Audio/Sim/SimOutputVolume.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Lights/Sim/SimDisplayBrightness.h"
#include "Platform/Lights/Sim/SimKeyboardBacklight.h"
#include "Platform/Overlays/HUD.h"
#include "Platform/Overlays/Sim/SimHudView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ferlune {
namespace {

// The four levels over simulated services, the audio work on `worker`, the display on `main`.
class LevelRouteTest : public ::testing::Test {
protected:
    // Brightness starts at 32 of 64, so one fine step down reaches 31/64.
    LevelRouteTest() { brightness.current = {32, 64}; }

    // Number of HUD announcements made so far.
    std::size_t shows() const { return view.announcements.size(); }

    // Loops because work run on one queue can post more to the other, such as a worker step
    // posting its display to main; it stops only when a full pass runs nothing.
    void settle() {
        while (worker.runPending() + main.runPending() > 0) {
        }
    }

    ManualScheduler worker;
    ManualScheduler main;
    SimOutputVolume volume;
    SimDisplayBrightness brightness;
    SimKeyboardBacklight light{64, 32};
    SimAppVolume appVolume;
    struct Controls {
        OutputVolumeLevel volume;
        DisplayBrightnessLevel brightness;
        KeyboardLightLevel keyboardLight;
        AppVolumeLevel appVolume;
    };
    // The app volume control runs on main and the other three run on worker.
    Controls controls{{volume, worker}, {brightness, worker}, {light, worker}, {appVolume, main}};
    SimHudView view;
    HUD hud{view, main};
    LevelRoute route{hud, main};
    // 31 is the identifier that SimAppVolume records the app-volume step under.
    const RunningApp player{31, "org.example.Player", "Player", std::nullopt};
};

TEST_F(LevelRouteTest, EachLevelSlideShowsTheLevelItsControlReached) {
    struct Case {
        const char* kind;
        LevelControl& control;
        LevelStep step;
        LevelDisplay expected;
        bool onWorker; // false: the step runs on the main queue
    };
    // The expected levels show that a plain step moves a level by 1/16 and a fine step by 1/64:
    // the volume goes 0.5 + 1/16 = 0.5625, and the keyboard light goes from 32/64 up 4/64 to
    // 36/64.
    const Case cases[] = {
        {"volume", controls.volume, {true, false, {}}, {"speaker.wave.2.fill", "Volume", 0.5625}, true},
        {"brightness", controls.brightness, {false, true, {}}, {"sun.max.fill", "Brightness", 31.0 / 64}, true},
        {"keyboard light", controls.keyboardLight, {true, false, {}}, {"light.max", "Keyboard light", 36.0 / 64}, true},
        {"app volume",
         controls.appVolume,
         {false, true, player},
         {"speaker.wave.2.fill", "Volume of Player", 1 - 1.0 / 64},
         false},
    };
    for (const Case& c : cases) {
        const std::size_t shown = shows();
        route.step(c.control, c.step);
        // A single pass of main shows nothing yet for steps queued on worker, but shows the
        // app-volume step at once, since that step runs on main itself.
        main.runPending();
        EXPECT_EQ(shows(), shown + (c.onWorker ? 0 : 1)) << c.kind << ": where the step ran";
        settle();
        EXPECT_EQ(shows(), shown + 1) << c.kind;
        EXPECT_EQ(view.symbol, c.expected.symbol) << c.kind;
        EXPECT_EQ(view.text, c.expected.text) << c.kind;
        ASSERT_TRUE(view.bar.has_value()) << c.kind;
        // The bar is in percent, 100 times the level.
        EXPECT_NEAR(*view.bar, 100 * *c.expected.level, 1e-9) << c.kind;
    }
    // Only the app-volume case reached SimAppVolume: app 31, a fine step down.
    EXPECT_EQ(appVolume.steps, (std::vector<SimAppVolume::Step>{{31, false, true}}));
}

TEST_F(LevelRouteTest, AChangeThatFailsShowsNothingUnlessTheSoundServerOrTheAppVolumeSaysWhy) {
    struct Case {
        const char* what;
        LevelControl& control;
        std::function<void()> fail;
        std::optional<std::string> text; // none: nothing is shown
        std::string symbol = "speaker.badge.exclamationmark";
    };
    // The expected text and symbol come from wordsOf, so the cases follow its wording.
    const auto said = [](SoundServerState state) { return std::string(wordsOf(state).text); };
    const auto symbolOf = [](SoundServerState state) { return std::string(wordsOf(state).symbol); };
    // Returns a closure so that each failure is set up only when its case runs. The simulated
    // state is never reset, so earlier failures stay in force for later cases; this is why the
    // refusing-output case sets available back to true.
    const auto outputGone = [this](SoundServerState why) {
        return [this, why] {
            volume.available = false;
            volume.unavailableAs = why;
        };
    };
    const auto appVolumeGone = [this](SoundServerState why) {
        return [this, why] {
            appVolume.fail = true;
            appVolume.noServer = true;
            appVolume.server = why;
        };
    };
    const Case cases[] = {
        {"no output", controls.volume, outputGone(SoundServerState::noOutput), said(SoundServerState::noOutput),
         symbolOf(SoundServerState::noOutput)},
        {"no sound server", controls.volume, outputGone(SoundServerState::noServer), said(SoundServerState::noServer),
         symbolOf(SoundServerState::noServer)},
        {"silent sound server", controls.volume, outputGone(SoundServerState::notAnswering),
         said(SoundServerState::notAnswering), symbolOf(SoundServerState::notAnswering)},
        {"output refuses", controls.volume,
         [this] {
             volume.available = true;
             volume.failSetLevel = true;
         },
         std::nullopt},
        {"backlight refuses", controls.brightness, [this] { brightness.failWrite = true; }, std::nullopt},
        {"keyboard light unreadable", controls.keyboardLight, [this] { light.failReads = true; }, std::nullopt},
        {"keyboard light refuses", controls.keyboardLight, [this] { light.failWrites = true; }, std::nullopt},
        {"app volume refused", controls.appVolume, [this] { appVolume.fail = true; },
         "Could not change this app's volume"},
        {"app volume, no sound server", controls.appVolume, appVolumeGone(SoundServerState::noServer),
         said(SoundServerState::noServer), symbolOf(SoundServerState::noServer)},
        {"app volume, silent sound server", controls.appVolume, appVolumeGone(SoundServerState::notAnswering),
         said(SoundServerState::notAnswering), symbolOf(SoundServerState::notAnswering)},
    };
    for (const Case& c : cases) {
        // The failure is set up before the count is taken.
        c.fail();
        const std::size_t shown = shows();
        route.step(c.control, {true, false, player});
        settle();
        if (c.text) {
            EXPECT_EQ(shows(), shown + 1) << c.what;
            EXPECT_EQ(view.text, *c.text) << c.what;
            EXPECT_EQ(view.symbol, c.symbol) << c.what;
            // A failure display carries no bar.
            EXPECT_EQ(view.bar, std::nullopt) << c.what;
        } else {
            EXPECT_EQ(shows(), shown) << c.what;
        }
    }
    // After failed reads, the light keeps 32 because no write was made.
    EXPECT_EQ(light.level(), 32) << "an unreadable light is not stepped from a guess";
}

TEST_F(LevelRouteTest, StepsThatArriveTogetherBecomeOneChangeInTheirOrder) {
    // Starting at 0.9375 and muted, the steps go: up to 1 (unmuted), up again clamped at 1, down
    // to 0.9375, then fine down to 0.921875.
    volume.current = {0.9375, true};
    // Up, up (clamped at full), down, fine down: taken one by one in order, 0.9375 - 1/16 - 1/64.
    route.step(controls.volume, {true, false, {}});
    route.step(controls.volume, {true, false, {}});
    route.step(controls.volume, {false, false, {}});
    route.step(controls.volume, {false, true, {}});
    // All four steps share one queued task.
    EXPECT_EQ(worker.pendingCount(), 1u);
    EXPECT_EQ(volume.current.level, 0.9375) << "nothing happens on the caller's thread";
    settle();
    EXPECT_EQ(volume.current, (OutputVolume::State{0.921875, false})) << "the first step up unmuted";
    // Two writes in all: one for the level and one for the mute.
    EXPECT_EQ(volume.writes, 2) << "one level and one mute change for the whole burst";
    EXPECT_EQ(shows(), 1u);

    // Work queued in between by another action (a mute) keeps its place: the steps after it form a batch of their
    // own. Another level's steps do not: each level keeps one batch.
    route.step(controls.volume, {false, false, {}});
    // seal closes the open batch, as queued work from another action would. The next volume step
    // therefore starts a new batch, brightness gets its own, and the last volume step joins the
    // second volume batch, giving 3 tasks.
    route.seal();
    route.step(controls.volume, {false, false, {}});
    route.step(controls.brightness, {true, false, {}});
    route.step(controls.volume, {false, false, {}});
    EXPECT_EQ(worker.pendingCount(), 3u);

    // Once a batch is under way, later steps start the next one.
    worker.runPending();
    route.step(controls.volume, {true, false, {}});
    EXPECT_EQ(worker.pendingCount(), 1u);
    settle();
    EXPECT_NEAR(volume.current.level, 0.921875 - 3.0 / 16 + 1.0 / 16, 1e-9);
}

TEST_F(LevelRouteTest, EachLevelKeepsOneBatchWhateverIsQueuedBetweenItsSteps) {
    // A slide on the volume and one on the brightness, interleaved while the queue is busy: one change each.
    for (int i = 0; i < 3; ++i) {
        route.step(controls.volume, {false, false, {}});
        route.step(controls.brightness, {true, false, {}});
    }
    EXPECT_EQ(worker.pendingCount(), 2u);
    settle();
    // The volume lands at 0.5 - 3/16 with a single write, while the backlight receives its 3
    // writes one by one.
    EXPECT_NEAR(volume.current.level, 0.5 - 3.0 / 16, 1e-9);
    EXPECT_EQ(volume.writes, 1);
    EXPECT_EQ(brightness.written.size(), 3u) << "the backlight takes its steps one by one, in one run";
    EXPECT_EQ(shows(), 2u) << "one display per level, not one per step";
}

TEST_F(LevelRouteTest, AStepWhileTheQueueIsIdleIsSentAtOnceAndItsAnswerAwaitedOnTheQueue) {
    // With these settings, a step on an idle queue is sent on the caller's thread, and only the
    // wait for its answer goes to the queue.
    worker.setLends(true);
    volume.keepsState = true;
    volume.sendsAtOnce = true;

    route.step(controls.volume, {true, false, {}});
    EXPECT_EQ(volume.sends, 1) << "sent on the caller's thread";
    EXPECT_EQ(worker.pendingCount(), 1u) << "the answer is awaited on the queue";
    main.runPending();
    EXPECT_EQ(shows(), 0u) << "shown once answered";
    // While that waits, steps join a batch behind it, as behind any busy queue.
    route.step(controls.volume, {true, false, {}});
    route.step(controls.volume, {true, false, {}});
    EXPECT_EQ(volume.sends, 1);
    EXPECT_EQ(worker.pendingCount(), 2u);
    settle();
    // 0.5 + 3/16 = 0.6875, shown as 68.75 percent.
    EXPECT_NEAR(volume.current.level, 0.5 + 3.0 / 16, 1e-9);
    EXPECT_EQ(shows(), 2u);
    EXPECT_EQ(view.bar, std::optional<double>(68.75)) << "in percent";

    // A mute queued before the step keeps its place: the step waits behind it and is not sent at once.
    worker.async([this] { volume.toggleMute(); });
    route.seal();
    route.step(controls.volume, {true, false, {}});
    EXPECT_EQ(volume.sends, 1);
    settle();
    // From 0.6875, the mute toggles on, then the step up reaches 0.75 and unmutes.
    EXPECT_EQ(volume.current, (OutputVolume::State{0.75, false})) << "muted, then unmuted by the step up";
    EXPECT_EQ(shows(), 3u);

    // A step sent at once that the server refuses shows nothing, as on the queue; one the output cannot send
    // (nothing kept it trusts) goes to the queue.
    volume.failSetLevel = true;
    // Sent at once but refused: sends rises to 2, the level stays at 0.75 and nothing is shown.
    route.step(controls.volume, {true, false, {}});
    EXPECT_EQ(volume.sends, 2);
    settle();
    EXPECT_EQ(volume.current.level, 0.75);
    EXPECT_EQ(shows(), 3u);
    volume.failSetLevel = false;
    // Without kept state, the step goes to the queue and is not sent, so 0.75 - 1/16 = 0.6875.
    volume.keepsState = false;
    route.step(controls.volume, {false, false, {}});
    EXPECT_EQ(volume.sends, 2);
    settle();
    EXPECT_EQ(volume.current.level, 0.6875);
    EXPECT_EQ(shows(), 4u);
}

TEST_F(LevelRouteTest, AStepQueuedWhenTheRouteIsGoneDoesNothing) {
    // The route is destroyed before its queued step runs; that step then touches neither the light
    // (no calls) nor the HUD.
    auto gone = std::make_unique<LevelRoute>(hud, main);
    gone->step(controls.keyboardLight, {true, false, {}});
    gone.reset();
    settle();
    EXPECT_EQ(light.calls, 0);
    EXPECT_EQ(shows(), 0u);
}

// A level of 0 or a muted output shows the crossed speaker; a muted output also shows an empty
// bar, whatever its level.
TEST(OutputVolumeLevel, ASilentOutputShowsTheCrossedSpeakerAndAMutedOneAnEmptyBar) {
    struct Case {
        OutputVolume::State state;
        LevelDisplay expected;
    };
    const Case cases[] = {
        {{0.0625, false}, {"speaker.wave.2.fill", "Volume", 0.0625}},
        {{0.0, false}, {"speaker.slash.fill", "Volume", 0.0}},
        {{0.5, true}, {"speaker.slash.fill", "Volume", 0.0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputVolumeLevel::display(c.state), c.expected) << c.state.level << " " << c.state.muted;
    }
}

} // namespace
} // namespace ferlune
