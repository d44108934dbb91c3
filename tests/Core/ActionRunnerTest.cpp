#include "Platform/Actions/ActionRunner.h"

#include "ActionRunnerFixture.h"
#include "Platform/Keys/ModifierFlags.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace ferlune {
namespace {

using Posted = SimKeyboard::Posted;

// A key press as the keyboard records it: the down event, then the up event with the same key and
// modifier flags.
std::vector<Posted> press(std::uint16_t key, std::uint64_t flags) {
    return {{key, flags, true}, {key, flags, false}};
}

using ActionRunnerTest = ActionRunnerFixture;

TEST_F(ActionRunnerTest, EachLevelKindStepsItsOwnControlAndShowsWhatItReturns) {
    // A recording control for every level kind of the table.
    std::map<ActionKind, std::unique_ptr<SimLevelControl>> controls;
    SimDesktop::StandIns standIns;
    for (const ActionKind kind : allCases<ActionKind>()) {
        if (isLevel(kind)) {
            // The map holds each control by unique_ptr, so its address stays fixed while standIns
            // keeps a reference to it.
            SimLevelControl& control = *controls.emplace(kind, std::make_unique<SimLevelControl>(main)).first->second;
            standIns.levels.set(kind, control);
        }
    }
    ASSERT_FALSE(controls.empty());
    ActionRunner levelRunner(backends(standIns));
    const RunningApp player{31, "org.example.Player", "Player", std::nullopt};
    struct Case {
        int direction;
        bool fine;
    };
    // Direction 0 is expected as a step down, because the recorded step's first field is direction
    // > 0.
    const Case cases[] = {{1, true}, {-1, false}, {0, true}};
    for (const auto& [kind, control] : controls) {
        for (const Case& c : cases) {
            const std::size_t before = control->steps.size();
            // A display level of 0.25 should appear as a bar of 25, with the kind's raw name as
            // text, so each kind's display can be told apart.
            control->display = LevelDisplay{"symbol", std::string(rawValue(kind)), 0.25};
            levelRunner.step(ActionConfig(kind), c.direction, c.fine, player);
            main.runPending();
            ASSERT_EQ(control->steps.size(), before + 1) << rawValue(kind);
            EXPECT_EQ(control->steps.back(), (LevelStep{c.direction > 0, c.fine, player})) << rawValue(kind);
            EXPECT_EQ(hud.text, rawValue(kind));
            EXPECT_EQ(hud.bar, 25.0) << "a level display shows without the other displays' switch";
        }
    }
    std::size_t steps = 0;
    for (const auto& entry : controls) {
        steps += entry.second->steps.size();
    }
    // The per-kind checks only see each control grow by one while it is stepped; this sum, kinds
    // times three, also rules out a step reaching a second control.
    EXPECT_EQ(steps, controls.size() * std::size(cases)) << "each step reached its own kind's control only";
    EXPECT_TRUE(media.presses.empty());
    EXPECT_TRUE(keyboard.posted.empty());
}

TEST_F(ActionRunnerTest, TheSimulatedDesktopHasAControlForEveryLevelKind) {
    const ActionRunner::Backends bag = desktop.runnerBackends();
    for (const ActionKind kind : allCases<ActionKind>()) {
        // find gives a null pointer for a kind without a control.
        EXPECT_EQ(bag.sound.levels.find(kind) != nullptr, isLevel(kind)) << rawValue(kind);
    }
}

TEST_F(ActionRunnerTest, TrackStepsPressTheMediaKeys) {
    // Direction alone picks next or previous; the fine flag makes no difference for tracks.
    step(ActionKind::tracks, 1, true);
    step(ActionKind::tracks, -1);
    EXPECT_EQ(media.presses, (std::vector{MediaKey::next, MediaKey::previous}));
    EXPECT_TRUE(keyboard.posted.empty());
}

TEST_F(ActionRunnerTest, KeyStepsPostTheDesktopsShortcuts) {
    struct Case {
        ActionKind kind;
        int direction;
        std::vector<Posted> expected;
    };
    // Both directions are checked for each kind; going back through tabs adds Shift to the same
    // key.
    const Case cases[] = {
        {ActionKind::tabs, 1, press(48, ModifierFlags::control)},
        {ActionKind::tabs, -1, press(48, ModifierFlags::control | ModifierFlags::shift)},
        {ActionKind::videoScrub, 1, press(124, 0)},
        {ActionKind::videoScrub, -1, press(123, 0)},
        // The US layout types "=" on the plus key without Shift.
        {ActionKind::zoom, 1, press(24, ModifierFlags::control)},
        {ActionKind::zoom, -1, press(27, ModifierFlags::control)},
    };
    for (const Case& c : cases) {
        // The list is cleared per case, so each expectation sees only that step's press.
        keyboard.posted.clear();
        step(c.kind, c.direction, true, RunningApp{7, "vlc", "VLC", std::nullopt});
        EXPECT_EQ(keyboard.posted, c.expected) << indexOf(c.kind) << " " << c.direction;
    }
    EXPECT_TRUE(media.presses.empty());
}

TEST_F(ActionRunnerTest, ZoomTakesTheLayoutsPlusKeyAndFallsBackToFixedKeys) {
    // With the layout reporting "+" on this key, zoom in posts the key the layout names instead of
    // the fixed one.
    keyboard.layout[KEY_RIGHTBRACE] = "+"; // as on a German layout
    step(ActionKind::zoom, 1);
    EXPECT_EQ(keyboard.posted, press(30, ModifierFlags::control));

    keyboard.posted.clear();
    // An unreadable layout overrides the entry set above, so both directions fall back to the
    // fixed keys of the US case.
    keyboard.layoutUnreadable = true;
    step(ActionKind::zoom, 1);
    step(ActionKind::zoom, -1);
    std::vector<Posted> expected = press(24, ModifierFlags::control);
    const auto down = press(27, ModifierFlags::control);
    expected.insert(expected.end(), down.begin(), down.end());
    EXPECT_EQ(keyboard.posted, expected);
}

TEST_F(ActionRunnerTest, DesktopStepsStopAtTheEnds) {
    // Four forward steps and one back: the fourth forward step records no switch, so stepping
    // stops at desktop 3 and does not wrap round.
    for (int direction : {1, 1, 1, 1, -1}) {
        step(ActionKind::spaces, direction);
    }
    EXPECT_EQ(desktops.switches, (std::vector<int>{1, 2, 3, 2}));
}

TEST_F(ActionRunnerTest, KeyboardLightStepsClampAndAlwaysShowTheirLevel) {
    // From 3, a sixteenth of 100 levels (6.25) would go below zero, so the level stops at 0; from
    // 99, a fine sixty-fourth stops at 100.
    light.setLevel(3);
    step(ActionKind::keyboardLight, -1);
    EXPECT_EQ(light.level(), 0);
    // The display appears although showOtherHUD is off, with the min symbol at the bottom end.
    EXPECT_EQ(hud.symbol, "light.min");
    EXPECT_EQ(hud.text, "Keyboard light");
    EXPECT_EQ(hud.bar, 0.0);

    light.setLevel(99);
    step(ActionKind::keyboardLight, 1, true);
    EXPECT_EQ(light.level(), 100);
    EXPECT_EQ(hud.symbol, "light.max");
    EXPECT_EQ(hud.bar, 100.0);
    EXPECT_TRUE(media.presses.empty());
}

TEST_F(ActionRunnerTest, KeyboardLightShowsTheLevelTheLightReached) {
    // Three hardware levels: off, half, full. A step of a sixteenth moves a whole level.
    SimKeyboardBacklight coarse(2, 0);
    // The level works on main, so one main.runPending() both writes the light and shows the
    // display.
    KeyboardLightLevel coarseLevel(coarse, main);
    ActionRunner coarseRunner(backends({.levels = {{ActionKind::keyboardLight, coarseLevel}}}));
    coarseRunner.step(ActionConfig(ActionKind::keyboardLight), 1, false, std::nullopt);
    main.runPending();
    EXPECT_EQ(coarse.level(), 1);
    // Level 1 of 2 shows as a bar of 50. This is the level reached, not the sixteenth asked for.
    EXPECT_EQ(hud.bar, 50.0);
    EXPECT_EQ(hud.symbol, "light.max");

    // A write the light refuses shows nothing.
    const std::size_t shown = hud.announcements.size();
    // The level stays at 1 and the announcement count stays put, so a refused write neither
    // changes the light nor adds a display.
    coarse.failWrites = true;
    coarseRunner.step(ActionConfig(ActionKind::keyboardLight), 1, false, std::nullopt);
    main.runPending();
    EXPECT_EQ(coarse.level(), 1);
    EXPECT_EQ(hud.announcements.size(), shown);
}

TEST_F(ActionRunnerTest, KeyboardLightIsReadAndWrittenOffTheMainThread) {
    // The light may answer through logind; the main thread must stay free for the tap meanwhile.
    ManualScheduler worker;
    // Light work goes to worker, which the test runs by hand, so it can check that main never
    // touches the light.
    KeyboardLightLevel workerLevel(light, worker);
    const SimDesktop::StandIns onWorker{.levels = {{ActionKind::keyboardLight, workerLevel}}};
    ActionRunner offMain(backends(onWorker));
    offMain.step(ActionConfig(ActionKind::keyboardLight), 1, false, std::nullopt);
    offMain.step(ActionConfig(ActionKind::keyboardLight), 1, true, std::nullopt);
    main.runPending();
    // Only main has run so far: the light is untouched and nothing is shown.
    EXPECT_EQ(light.calls, 0) << "the light was called on the main thread";
    EXPECT_FALSE(hud.visible);

    worker.runPending();
    // 56 and 58 match a sixteenth, then a fine sixty-fourth, of 100 levels from 50, rounded, and
    // they are written in the order the steps were made.
    EXPECT_EQ(light.writes(), (std::vector<int>{56, 58})) << "steps in the order they came";
    EXPECT_FALSE(hud.visible) << "the display is the main thread's";
    main.runPending();
    // The display waits for main and shows the level the worker reached.
    EXPECT_NEAR(hud.bar.value_or(0), 58.0, 1e-9);

    // A step still queued when the runner goes does nothing.
    auto gone = std::make_unique<ActionRunner>(backends(onWorker));
    // The step is queued on worker, then the runner is destroyed before worker runs, so the level
    // must stay at 58.
    gone->step(ActionConfig(ActionKind::keyboardLight), 1, false, std::nullopt);
    gone.reset();
    worker.runPending();
    EXPECT_EQ(light.level(), 58);
}

TEST_F(ActionRunnerTest, KeyboardLightWithoutBacklightChangesAndShowsNothing) {
    // This light has no levels, so the runner must not call it at all and must show nothing in
    // either direction.
    SimKeyboardBacklight none(0);
    KeyboardLightLevel noneLevel(none, main);
    ActionRunner bare(backends({.levels = {{ActionKind::keyboardLight, noneLevel}}}));
    bare.step(ActionConfig(ActionKind::keyboardLight), 1, true, std::nullopt);
    bare.step(ActionConfig(ActionKind::keyboardLight), -1, false, std::nullopt);
    main.runPending();
    EXPECT_EQ(none.calls, 0);
    EXPECT_TRUE(media.presses.empty());
    EXPECT_FALSE(hud.visible);
}

TEST_F(ActionRunnerTest, OtherDisplaysNeedTheSwitchWhileLevelDisplaysAlwaysShow) {
    for (ActionKind kind : {ActionKind::tracks, ActionKind::tabs, ActionKind::zoom, ActionKind::videoScrub}) {
        step(kind, 1);
    }
    // Advancing the clock lets any delayed display run; none appears while showOtherHUD is off.
    main.advance(1.0);
    EXPECT_EQ(hud.frontCount, 0);

    // With the switch on, the tab step shows its own words and symbol and no bar.
    runner->showOtherHUD = true;
    step(ActionKind::tabs, -1);
    EXPECT_EQ(hud.text, "Previous tab");
    EXPECT_EQ(hud.symbol, "arrow.left.square");
    EXPECT_EQ(hud.bar, std::nullopt);
}

TEST_F(ActionRunnerTest, AppVolumeShowsTheNewLevelOrTheFailure) {
    const RunningApp player{31, "org.example.Player", "Player", std::nullopt};
    // The expected bar, 100 × (1 − 1/64) = 98.4375, is one fine sixty-fourth below full.
    step(ActionKind::appVolume, -1, true, player);
    EXPECT_EQ(hud.text, "Volume of Player");
    EXPECT_EQ(hud.symbol, "speaker.wave.2.fill");
    EXPECT_DOUBLE_EQ(*hud.bar, 100 * (1 - 1.0 / 64));

    // A failing change shows the failure text and symbol, with no bar.
    appVolume.fail = true;
    step(ActionKind::appVolume, 1, false, player);
    EXPECT_EQ(hud.text, "Could not change this app's volume");
    EXPECT_EQ(hud.symbol, "speaker.badge.exclamationmark");
    EXPECT_EQ(hud.bar, std::nullopt);

    // fail is still set, so noServer must take precedence: the display shows the no-server words.
    appVolume.noServer = true;
    step(ActionKind::appVolume, 1, false, player);
    EXPECT_EQ(hud.text, wordsOf(SoundServerState::noServer).text);
}

TEST_F(ActionRunnerTest, MicrophoneAndOutputCommandsActOnTheSoundServer) {
    // There is one microphone and two outputs, with speakers as the default, so the next output is
    // the television.
    sound.sourceList = {{1, "mic", "Microphone", {{"device.class", "sound"}}, false, false, {1}}};
    sound.sinkList = {{1, "speakers", "Speakers", {{"device.class", "sound"}}, false, ""},
                      {2, "tv", "Television", {{"device.class", "sound"}}, false, "hdmi-output-0"}};
    sound.defaultName = "speakers";
    std::vector<bool> micChanges;
    runner->onMicChange = [&](bool muted) { micChanges.push_back(muted); };

    fire(ActionConfig(ActionKind::micMute));
    EXPECT_TRUE(sound.source("mic")->muted);
    fire(ActionConfig(ActionKind::pushToTalk));
    EXPECT_FALSE(sound.source("mic")->muted) << "a double tap on a push-to-talk corner toggles";
    // One callback per change, carrying the new muted state in order.
    EXPECT_EQ(micChanges, (std::vector<bool>{true, false}));

    fire(ActionConfig(ActionKind::nextOutput));
    // nextOutput moves the default from speakers to the next sink in the list and shows that
    // sink's name.
    EXPECT_EQ(sound.defaultName, "tv");
    EXPECT_EQ(hud.text, "Television");
    EXPECT_EQ(hud.symbol, "tv");
}

TEST_F(ActionRunnerTest, TrackStepsFetchTheMediaItemOnceAfterTheLastStep) {
    runner->showNowPlaying = true;
    source.current = MprisItem{"Song", {}, "Playing", std::nullopt};
    // Five steps are made 0.1 s apart; the last is at t = 0.4, and the loop ends at 0.5.
    for (int i = 0; i < 5; ++i) {
        step(ActionKind::tracks, 1);
        main.advance(0.1);
    }
    // At 0.84, 0.44 s after the last step, nothing has been fetched; at 0.86, 0.46 s after, one
    // fetch goes out, so each step restarts the wait.
    main.advance(0.34);
    EXPECT_EQ(source.requests, 0);
    main.advance(0.02);
    EXPECT_EQ(source.requests, 1);
    // A further second brings no second fetch.
    main.advance(1.0);
    EXPECT_EQ(source.requests, 1);
    EXPECT_EQ(hud.text, "Song") << "no line break without an artist";
    EXPECT_EQ(hud.symbol, "play.fill");
}

TEST_F(ActionRunnerTest, ReplyToAnOlderTrackStepIsDropped) {
    runner->showNowPlaying = true;
    source.current = MprisItem{"Song", {}, "Playing", std::nullopt};
    // Replies arrive 0.2 s after their request, so a newer step can come between a request and its
    // reply.
    source.replyDelay = 0.2;
    step(ActionKind::tracks, 1);
    main.advance(0.46); // the first fetch is out; its reply comes 0.2 s later
    ASSERT_EQ(source.requests, 1);
    // The second step comes at 0.46. The first reply lands at 0.66, within the next 0.25 s, and
    // must be ignored as older.
    step(ActionKind::tracks, 1);
    main.advance(0.25);
    EXPECT_EQ(hud.frontCount, 0) << "the first reply belongs to an older request";
    // By 1.21, the second fetch, about 0.46 s after the second step, and its reply 0.2 s later are
    // both done, so exactly one display appears.
    main.advance(0.5);
    EXPECT_EQ(source.requests, 2);
    EXPECT_EQ(hud.frontCount, 1);
    EXPECT_EQ(hud.text, "Song");
}

TEST_F(ActionRunnerTest, MediaItemShowsItsArtworkElseThePlayStateSymbol) {
    // The process id in the name keeps concurrent test processes from sharing the file.
    const auto art =
        std::filesystem::temp_directory_path() / ("ferlune-runner-art-" + std::to_string(::getpid()) + ".png");
    const std::vector<std::uint8_t> bytes{0x89, 'P', 'N', 'G', 1, 2, 3};
    std::ofstream(art, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string artUrl = "file://" + art.string();
    struct Case {
        MprisItem item;
        std::string symbol;
        std::vector<std::uint8_t> artwork;
        std::string text;
    };
    // Artists are joined with ", " on a second line, and an empty artist adds no line. Artwork
    // comes only from a readable file URL; when none is read, the play state picks the symbol.
    const Case cases[] = {
        {{"Song", {"Band"}, "Playing", artUrl}, "play.fill", bytes, "Song\nBand"},
        {{"Song", {"Band", "Guest"}, "Paused", artUrl}, "pause.fill", bytes, "Song\nBand, Guest"},
        {{"Song", {}, "Paused", std::nullopt}, "pause.fill", {}, "Song"},
        // Art that cannot be read leaves the symbol alone.
        {{"Song", {""}, "Playing", "file:///nonexistent/art.png"}, "play.fill", {}, "Song"},
        {{"Song", {"Band"}, "Playing", "https://example.org/art.png"}, "play.fill", {}, "Song\nBand"},
    };
    runner->showNowPlaying = true;
    for (const Case& c : cases) {
        source.current = c.item;
        // The symbol is reset so one left from the previous case cannot match.
        hud.symbol.reset();
        step(ActionKind::tracks, 1);
        // One second covers the fetch delay after the step.
        main.advance(1.0);
        EXPECT_EQ(hud.symbol, c.symbol) << c.text;
        EXPECT_EQ(hud.artwork, c.artwork) << c.text;
        EXPECT_EQ(hud.text, c.text);
        EXPECT_EQ(hud.bar, std::nullopt);
    }
    // Every check is an EXPECT, so the file is removed even when one fails.
    std::filesystem::remove(art);
}

TEST_F(ActionRunnerTest, TrackStepWithNothingPlayingShowsTheFallbackOnlyWithTheSwitch) {
    runner->showNowPlaying = true;
    // No media service answers, so there is no item to show.
    source.service = false;
    step(ActionKind::tracks, 1);
    main.advance(2.0);
    EXPECT_EQ(hud.frontCount, 0);

    runner->showOtherHUD = true;
    // With showOtherHUD on, the step's own fallback display appears in place of the media item.
    step(ActionKind::tracks, 1);
    main.advance(0.5);
    EXPECT_EQ(hud.text, "Next track");
    EXPECT_EQ(hud.symbol, "forward.fill");
}

TEST_F(ActionRunnerTest, EdgeCancelledHidesTheStripAndTakesNothing) {
    // Two entries are shown with the first selected; main must run before the view is visible.
    runner->strip().show({"/usr/share/applications/a.desktop", "/usr/share/applications/b.desktop"}, 0);
    main.runPending();
    EXPECT_TRUE(strip.visible);
    runner->edgeCancelled();
    // The extra second lets any delayed hiding finish.
    main.advance(1.0);
    EXPECT_FALSE(strip.visible);
}

} // namespace
} // namespace ferlune
