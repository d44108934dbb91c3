#pragma once

#include "Core/Coordinator.h"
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
#include "Platform/Clipboard/Sim/SimClipboardSwitch.h"
#include "Platform/Concurrency/ManualScheduler.h"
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
#include "Platform/Overlays/Sim/SimAppStripView.h"
#include "Platform/Overlays/Sim/SimHudView.h"
#include "Platform/Pointer/Sim/SimEventTap.h"
#include "Platform/Pointer/Sim/SimPointer.h"
#include "Platform/Session/Sim/SimSessionEvents.h"
#include "Platform/Touch/Sim/SimTouchSource.h"

#include <memory>
#include <utility>

namespace ferlune {

// A coordinator on the simulated desktop. The touch queue's manual scheduler is also the clock; frames are fed
// straight to process() at its current time, as the touch input would on the touch queue. The main queue is a
// second manual scheduler, so the test sees what the touch queue did before the main queue runs.
struct CoordinatorHarness {
    // A 124.8 × 76.8 mm built-in trackpad. With 8 mm edge bands and 12 mm corners, x = 121 lies in the right
    // edge band and y = 73 in the top one.
    static constexpr double width = 124.8;
    static constexpr double height = 76.8;
    static constexpr double rightX = 121;
    static constexpr double leftX = 4;
    static constexpr double bottomY = 4;
    static constexpr double frameInterval = 0.01;

    ManualScheduler touchQueue{100};
    ManualScheduler mainQueue{100};
    ManualScheduler audioQueue{100};
    SimTouchSource source;
    SimEventTap tap;
    SimPointer pointer;
    SimHaptics haptics;
    SimKeyboard keyboard;
    SimMediaKeys media;
    SimKeyboardBacklight keyboardLight{16, 8};
    SimHudView hudView;
    SimAppStripView stripView;
    SimDesktops desktops;
    SimAppVolume appVolume;
    SimWindows windows;
    SimApplications applications;
    SimDesktopShell shell;
    SimShortcutsCatalog shortcuts{mainQueue};
    SimInputState input;
    SimFrontApplication front;
    SimSessionEvents session;
    SimClipboardSwitch clipboard;
    SimClipboard clipboardContents;
    // Without a favourites file.
    ClipboardHistory clipboardHistory{{clipboardContents, front, mainQueue, {}, {}}};
    SimClipWheelView wheelView;
    SimSoundServer sound;
    SimRecordStore records;
    AudioDevices audio{sound, records, nullptr, ownPid};
    // Volume and brightness slides are recorded; the keyboard light and the application volume step the simulated
    // services.
    SimLevelControl volumeLevel{audioQueue};
    SimLevelControl brightnessLevel{audioQueue};
    KeyboardLightLevel keyboardLightLevel{keyboardLight, audioQueue};
    AppVolumeLevel appVolumeLevel{appVolume, mainQueue};
    TouchDevice device;
    std::unique_ptr<Coordinator> coordinator;

    static constexpr std::int64_t ownPid = 4242;

    CoordinatorHarness() : CoordinatorHarness(TouchDevice{"trackpad", width, height, 11, true}) {}
    // On a built-in trackpad of another size (the benchmarks' generated sessions).
    explicit CoordinatorHarness(TouchDevice trackpad) : device(std::move(trackpad)) {
        source.devices.push_back({device, std::nullopt});
    }
    ~CoordinatorHarness() { coordinator.reset(); }

    // Builds the coordinator, grants the permission and starts touch input, as the application does at launch.
    // `mediaKeys` and `levels` replace the recorded media keys and levels (the end-to-end tests pass the Linux
    // backends).
    Coordinator& start(MediaKeys* mediaKeys = nullptr, const Settings& settings = Settings(),
                       const LevelControls* levels = nullptr) {
        ActionRunner::Backends runner{keyboard,
                                      keyboard,
                                      mediaKeys != nullptr ? *mediaKeys : media,
                                      levels != nullptr ? *levels : recordedLevels(),
                                      keyboardLight,
                                      hudView,
                                      stripView,
                                      nullptr,
                                      desktops,
                                      appVolume,
                                      windows,
                                      applications,
                                      shell,
                                      shortcuts,
                                      front,
                                      audio,
                                      audioQueue,
                                      mainQueue,
                                      ownPid,
                                      clipboardHistory,
                                      wheelView};
        coordinator = std::make_unique<Coordinator>(
            Coordinator::Backends{mainQueue, touchQueue, touchQueue, source, source.monitor, tap, pointer, haptics,
                                  haptics, runner, input, front, session, clipboard, ownPid});
        coordinator->apply(settings);
        coordinator->setPermission(true);
        coordinator->startTouch();
        settle();
        return *coordinator;
    }

    LevelControls recordedLevels() { return {volumeLevel, brightnessLevel, keyboardLightLevel, appVolumeLevel}; }

    // Runs what is due on the queues now: the touch queue's work, the audio work it led to, then the main queue,
    // again while the main queue hands work on (the strip's entries are read on the audio queue).
    void settle() {
        while (touchQueue.runPending() + audioQueue.runPending() + mainQueue.runPending() > 0) {
        }
    }

    void frame(const std::vector<TouchPoint>& touches, double dt = frameInterval, const TouchDevice* on = nullptr) {
        touchQueue.advance(dt);
        coordinator->process(touches, touchQueue.now(), on != nullptr ? *on : device);
    }
    void finger(double x, double y, double dt = frameInterval, const TouchDevice* on = nullptr) {
        frame({TouchPoint{1, x, y, 5}}, dt, on);
    }
    void lift(double dt = frameInterval, const TouchDevice* on = nullptr) { frame({}, dt, on); }

    // One finger lands at `from` on the right edge and moves in 1 mm frames to `to`, without lifting.
    void slideRight(double from, double to) {
        const double direction = to > from ? 1 : -1;
        for (double y = from; direction * (to - y) >= 0; y += direction) {
            finger(rightX, y);
        }
    }
    // The same along the bottom edge, in x.
    void slideBottom(double from, double to) {
        const double direction = to > from ? 1 : -1;
        for (double x = from; direction * (to - x) >= 0; x += direction) {
            finger(x, bottomY);
        }
    }
};

} // namespace ferlune
