#pragma once

#include "App/AppDelegate.h"
#include "App/OutputMuteWatch.h"
#include "App/Sim/SimStatusItem.h"
#include "Core/Coordinator.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Actions/AppVolumeLevel.h"
#include "Platform/Actions/KeyboardLightLevel.h"
#include "Platform/Actions/Sim/SimLevelControl.h"
#include "Platform/Actions/Sim/SimShortcutsCatalog.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Sim/SimAppVolume.h"
#include "Platform/Audio/Sim/SimMediaKeys.h"
#include "Platform/Audio/Sim/SimOutputVolume.h"
#include "Platform/Audio/Sim/SimSoundServer.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Clipboard/Sim/SimClipWheelView.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Platform/Clipboard/Sim/SimClipboardSwitch.h"
#include "Platform/Concurrency/Queues.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Desktop/Sim/SimApplications.h"
#include "Platform/Desktop/Sim/SimDesktopShell.h"
#include "Platform/Desktop/Sim/SimDesktops.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "Platform/Desktop/Sim/SimWindows.h"
#include "Platform/Haptics/Sim/SimHaptics.h"
#include "Platform/Keys/Sim/SimInputState.h"
#include "Platform/Keys/Sim/SimKeyboard.h"
#include "Platform/Lights/Sim/SimKeyboardBacklight.h"
#include "Platform/Media/NowPlaying.h"
#include "Platform/Media/Sim/SimNowPlayingSource.h"
#include "Platform/Overlays/Sim/SimAppStripView.h"
#include "Platform/Overlays/Sim/SimHudView.h"
#include "Platform/Pointer/Sim/SimEventTap.h"
#include "Platform/Pointer/Sim/SimPointer.h"
#include "Platform/Session/Sim/SimSessionEvents.h"
#include "Platform/Touch/Sim/SimTouchSource.h"

#include <cstdint>
#include <filesystem>

namespace ferlune {

class Clock;

// The simulated twin of the Linux desktop: every backend of the program in its recorded form, on the queues and
// the clock it is given. Tests drive its members (a trackpad in `touchSource`, a failure switch on `keyboard`) and
// read what they recorded; the screenshot launch runs the program on it. It hands out the bags the coordinator,
// the action runner and the application delegate take, as the Linux desktop does. Main thread.
class SimDesktop {
public:
    struct Setup {
        Queues queues;
        // Uptime for the coordinator's frames and watchdog.
        const Clock& clock;
        std::int64_t ownPid;
        // Where the clipboard's favourites are kept; empty: nowhere.
        std::filesystem::path favouritesFile = {};

        // Queues a test gives the touch and audio work apart from its main queue; none: the main queue.
        struct ApartQueues {
            Executor* touch = nullptr;
            Executor* audio = nullptr;
        };
        // A test's desktop: every queue is `main` (one manual scheduler runs a command's device work and its
        // display in one turn), but the touch and audio queues in `apart`; `clock` ticks the uptime.
        static Setup onMainQueue(Executor& main, const Clock& clock, std::int64_t ownPid, ApartQueues apart);
        static Setup onMainQueue(Executor& main, const Clock& clock, std::int64_t ownPid);
    };

    // What a test or a benchmark puts in the runner's bag in place of simulated pieces, to reach a real service or
    // to time one; what is left empty stays simulated.
    struct StandIns {
        const ActionRunner::Input* input = nullptr;
        const ActionRunner::Desktop* desktop = nullptr;
        MediaKeys* media = nullptr;
        // Each entry in place of the simulated control of its kind.
        LevelControls levels = {};
        // None: track steps find no media item (the simulated service stands by in `nowPlaying`).
        NowPlaying* nowPlaying = nullptr;
        const ActionRunner::Overlays* overlays = nullptr;
        ClipboardHistory* clipboard = nullptr;
        const ActionRunner::Queues* queues = nullptr;
    };

    explicit SimDesktop(Setup setup);

    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    ActionRunner::Backends runnerBackends();
    ActionRunner::Backends runnerBackends(const StandIns& standIns);
    // What this desktop has, read as the bags are handed out: a test takes the keyboard light away before.
    EnumSet<DesktopFacility> facilities() const;
    Coordinator::Backends coordinatorBackends();
    // The coordinator's bag around a runner's bag that replaces some of the simulated backends with others.
    Coordinator::Backends coordinatorBackends(const ActionRunner::Backends& runner);
    // Without a tray icon: tests that want one give their own maker.
    AppDelegate::Desktop delegateDesktop();

    const Queues queues;
    const Clock& clock;
    const std::int64_t ownPid;

    SimTouchSource touchSource;
    SimEventTap tap;
    SimPointer pointer;
    SimHaptics haptics;
    SimKeyboard keyboard;
    SimInputState input;
    SimMediaKeys media;
    SimNowPlayingSource nowPlayingSource{queues.nowPlaying};
    NowPlaying nowPlaying{nowPlayingSource, queues.nowPlaying, queues.main, clock};
    SimKeyboardBacklight keyboardLight{16, 8};
    SimAppVolume appVolume;
    // Volume and brightness slides are recorded; the keyboard light and the application volume step the simulated
    // services.
    SimLevelControl volumeLevel{queues.audio};
    SimLevelControl brightnessLevel{queues.audio};
    KeyboardLightLevel keyboardLightLevel{keyboardLight, queues.audio};
    AppVolumeLevel appVolumeLevel{appVolume, queues.main};
    SimSoundServer sound;
    SimRecordStore records;
    AudioDevices audio{sound, records, nullptr, ownPid};
    SimOutputVolume output;
    OutputMuteWatch muteWatch{output, queues.audio, queues.main};
    SimHudView hudView;
    SimAppStripView stripView;
    SimClipWheelView wheelView;
    SimDesktops desktops;
    SimWindows windows;
    SimApplications applications{&windows};
    SimDesktopShell shell;
    SimShortcutsCatalog shortcuts{queues.main};
    SimFrontApplication front;
    SimSessionEvents session;
    SimClipboardSwitch clipboard;
    SimClipboard clipboardContents;
    ClipboardHistory clipboardHistory;
    SimTrayHostWatch trayHost;
};

} // namespace ferlune
