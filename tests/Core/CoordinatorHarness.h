#pragma once

#include "App/Sim/SimDesktop.h"
#include "Core/Coordinator.h"
#include "Platform/Concurrency/ManualScheduler.h"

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
    static constexpr std::int64_t ownPid = 4242;
    // The touch queue is the clock; the media players, the shortcuts, the application volumes, the clipboard and the
    // desktop entries are asked on the main queue.
    SimDesktop desktop{
        SimDesktop::Setup::onMainQueue(mainQueue, touchQueue, ownPid, {.touch = &touchQueue, .audio = &audioQueue})};
    // The simulated desktop's backends under the names the tests use.
    SimTouchSource& source = desktop.touchSource;
    SimEventTap& tap = desktop.tap;
    SimPointer& pointer = desktop.pointer;
    SimHaptics& haptics = desktop.haptics;
    SimKeyboard& keyboard = desktop.keyboard;
    SimMediaKeys& media = desktop.media;
    SimKeyboardBacklight& keyboardLight = desktop.keyboardLight;
    SimHudView& hudView = desktop.hudView;
    SimAppStripView& stripView = desktop.stripView;
    SimDesktops& desktops = desktop.desktops;
    SimAppVolume& appVolume = desktop.appVolume;
    SimWindows& windows = desktop.windows;
    SimApplications& applications = desktop.applications;
    SimDesktopShell& shell = desktop.shell;
    SimShortcutsCatalog& shortcuts = desktop.shortcuts;
    SimInputState& input = desktop.input;
    SimFrontApplication& front = desktop.front;
    SimSessionEvents& session = desktop.session;
    SimClipboardSwitch& clipboard = desktop.clipboard;
    SimClipboard& clipboardContents = desktop.clipboardContents;
    // Without a favourites file.
    ClipboardHistory& clipboardHistory = desktop.clipboardHistory;
    SimClipWheelView& wheelView = desktop.wheelView;
    SimSoundServer& sound = desktop.sound;
    SimRecordStore& records = desktop.records;
    AudioDevices& audio = desktop.audio;
    SimLevelControl& volumeLevel = desktop.volumeLevel;
    SimLevelControl& brightnessLevel = desktop.brightnessLevel;
    KeyboardLightLevel& keyboardLightLevel = desktop.keyboardLightLevel;
    AppVolumeLevel& appVolumeLevel = desktop.appVolumeLevel;
    TouchDevice device;
    std::unique_ptr<Coordinator> coordinator;

    CoordinatorHarness() : CoordinatorHarness(TouchDevice{"trackpad", width, height, 11, true}) {}
    // On a built-in trackpad of another size (the benchmarks' generated sessions).
    explicit CoordinatorHarness(TouchDevice trackpad) : device(std::move(trackpad)) {
        source.devices.push_back({device, std::nullopt});
    }
    ~CoordinatorHarness() { coordinator.reset(); }

    // Builds the coordinator, grants the permission and starts touch input, as the application does at launch.
    // `mediaKeys` and `levels` stand in for the recorded media keys and levels (the end-to-end tests pass the
    // program's own).
    Coordinator& start(MediaKeys* mediaKeys = nullptr, const Settings& settings = Settings(),
                       const LevelControls* levels = nullptr) {
        coordinator = std::make_unique<Coordinator>(desktop.coordinatorBackends(
            desktop.runnerBackends({.media = mediaKeys, .levels = levels != nullptr ? *levels : LevelControls()})));
        coordinator->apply(settings);
        coordinator->setPermission(true);
        coordinator->startTouch();
        settle();
        return *coordinator;
    }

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
