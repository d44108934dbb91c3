#pragma once

#include "App/Sim/SimDesktop.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Concurrency/ManualScheduler.h"

#include <gtest/gtest.h>

#include <memory>

namespace ferlune {

// An action runner on the simulated desktop, every queue of which is the one main queue under the test's
// control: a command's device work and its display run in one turn.
class ActionRunnerFixture : public ::testing::Test {
protected:
    static constexpr std::int64_t ownPid = 4242;

    ActionRunnerFixture() {
        // A light of a hundred levels, half on.
        light = SimKeyboardBacklight(100, 50);
        makeRunner();
    }

    void makeRunner() {
        runner.reset();
        runner = std::make_unique<ActionRunner>(backends());
    }

    // The simulated desktop's bag with its media service; `standIns` put other pieces in (a level's control).
    ActionRunner::Backends backends(SimDesktop::StandIns standIns = {}) {
        if (standIns.nowPlaying == nullptr) {
            standIns.nowPlaying = &nowPlaying;
        }
        return desktop.runnerBackends(standIns);
    }

    void step(ActionKind kind, int direction, bool fine = false, std::optional<RunningApp> app = std::nullopt) {
        runner->step(ActionConfig(kind), direction, fine, app);
        main.runPending();
    }

    void fire(const ActionConfig& config, std::optional<RunningApp> app = std::nullopt) {
        runner->fire(config, app);
        main.runPending();
    }

    ManualScheduler main;
    SimDesktop desktop{SimDesktop::Setup::onMainQueue(main, main, ownPid)};
    // The simulated desktop's pieces under the names the tests use.
    SimKeyboard& keyboard = desktop.keyboard;
    SimMediaKeys& media = desktop.media;
    SimKeyboardBacklight& light = desktop.keyboardLight;
    SimHudView& hud = desktop.hudView;
    SimAppStripView& strip = desktop.stripView;
    SimNowPlayingSource& source = desktop.nowPlayingSource;
    NowPlaying& nowPlaying = desktop.nowPlaying;
    SimDesktops& desktops = desktop.desktops;
    SimAppVolume& appVolume = desktop.appVolume;
    SimWindows& windows = desktop.windows;
    SimApplications& applications = desktop.applications;
    SimDesktopShell& shell = desktop.shell;
    SimShortcutsCatalog& shortcuts = desktop.shortcuts;
    SimFrontApplication& front = desktop.front;
    SimClipboard& clipboard = desktop.clipboardContents;
    // Without a favourites file.
    ClipboardHistory& clipboardHistory = desktop.clipboardHistory;
    SimClipWheelView& wheelView = desktop.wheelView;
    SimSoundServer& sound = desktop.sound;
    SimRecordStore& records = desktop.records;
    AudioDevices& audio = desktop.audio;
    // Volume and brightness record their steps; the keyboard light and the application volume step the simulated
    // services.
    SimLevelControl& volumeLevel = desktop.volumeLevel;
    SimLevelControl& brightnessLevel = desktop.brightnessLevel;
    KeyboardLightLevel& lightLevel = desktop.keyboardLightLevel;
    AppVolumeLevel& appVolumeLevel = desktop.appVolumeLevel;
    std::unique_ptr<ActionRunner> runner;
};

} // namespace ferlune
