#pragma once

#include "Platform/Actions/ActionRunner.h"
#include "Platform/Actions/AppVolumeLevel.h"
#include "Platform/Actions/KeyboardLightLevel.h"
#include "Platform/Actions/Sim/SimLevelControl.h"
#include "Platform/Actions/Sim/SimShortcutsCatalog.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Sim/SimAppVolume.h"
#include "Platform/Audio/Sim/SimMediaKeys.h"
#include "Platform/Audio/Sim/SimSoundServer.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Clipboard/Sim/SimClipWheelView.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Desktop/Sim/SimApplications.h"
#include "Platform/Desktop/Sim/SimDesktopShell.h"
#include "Platform/Desktop/Sim/SimDesktops.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "Platform/Desktop/Sim/SimWindows.h"
#include "Platform/Keys/Sim/SimKeyboard.h"
#include "Platform/Lights/Sim/SimKeyboardBacklight.h"
#include "Platform/Media/NowPlaying.h"
#include "Platform/Media/Sim/SimNowPlayingSource.h"
#include "Platform/Overlays/Sim/SimAppStripView.h"
#include "Platform/Overlays/Sim/SimHudView.h"

#include <gtest/gtest.h>

#include <memory>

namespace ferlune {

// An action runner on the simulated desktop, with the main queue under the test's control.
class ActionRunnerFixture : public ::testing::Test {
protected:
    static constexpr std::int64_t ownPid = 4242;

    ActionRunnerFixture() {
        source.service = true;
        makeRunner();
    }

    void makeRunner() {
        runner.reset();
        runner = std::make_unique<ActionRunner>(backends(main, light, levels()));
    }

    // The simulated desktop; `audioQueue`, `keyboardLight`, `levels` and `windowsQueue` may stand in for the
    // fixture's own.
    ActionRunner::Backends backends(Executor& audioQueue, KeyboardBacklight& keyboardLight, LevelControls levels,
                                    Executor* windowsQueue = nullptr) {
        return {
            .input = {.keyboard = keyboard, .layout = keyboard},
            .desktop = {.desktops = desktops,
                        .windows = windows,
                        .applications = applications,
                        .shell = shell,
                        .shortcuts = shortcuts,
                        .front = front,
                        .moving = windows},
            .sound = {.media = media,
                      .levels = levels,
                      .keyboardLight = keyboardLight,
                      .appVolume = appVolume,
                      .audio = audio,
                      .nowPlaying = &nowPlaying},
            .overlays = {.hud = hud, .strip = strip, .wheel = wheelView},
            .clipboard = clipboardHistory,
            .queues = {.main = main, .audio = audioQueue, .windows = windowsQueue != nullptr ? *windowsQueue : main},
            .ownPid = ownPid,
        };
    }

    LevelControls levels() { return {volumeLevel, brightnessLevel, lightLevel, appVolumeLevel}; }

    void step(ActionKind kind, int direction, bool fine = false, std::optional<RunningApp> app = std::nullopt) {
        runner->step(ActionConfig(kind), direction, fine, app);
        main.runPending();
    }

    void fire(const ActionConfig& config, std::optional<RunningApp> app = std::nullopt) {
        runner->fire(config, app);
        main.runPending();
    }

    ManualScheduler main;
    SimKeyboard keyboard;
    SimMediaKeys media;
    SimKeyboardBacklight light{100, 50};
    SimHudView hud;
    SimAppStripView strip;
    SimNowPlayingSource source{main};
    NowPlaying nowPlaying{source, main, main};
    SimDesktops desktops;
    SimAppVolume appVolume;
    SimWindows windows;
    SimApplications applications{&windows};
    SimDesktopShell shell;
    SimShortcutsCatalog shortcuts{main};
    SimFrontApplication front;
    SimClipboard clipboard;
    // Without a favourites file.
    ClipboardHistory clipboardHistory{{clipboard, front, main, {}, {}}};
    SimClipWheelView wheelView;
    SimSoundServer sound;
    SimRecordStore records;
    // The audio queue is the main queue here: a command's device work and its display run in one turn.
    AudioDevices audio{sound, records, nullptr, ownPid};
    // Volume and brightness record their steps; the keyboard light and the application volume step the simulated
    // services.
    SimLevelControl volumeLevel{main};
    SimLevelControl brightnessLevel{main};
    KeyboardLightLevel lightLevel{light, main};
    AppVolumeLevel appVolumeLevel{appVolume, main};
    std::unique_ptr<ActionRunner> runner;
};

} // namespace ferlune
