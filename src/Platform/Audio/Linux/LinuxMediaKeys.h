#pragma once

#include "Platform/Audio/MediaKeys.h"
#include "Platform/Audio/OutputVolume.h"
#include "Platform/Concurrency/Executor.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ferlune {

class DisplayBrightness;
class KeyboardBacklight;
class MediaPlayers;

// Media keys performed directly: volume and mute on the default sound output, brightness on the display
// backlight, play/pause and tracks on the MPRIS player, the illumination keys on the keyboard light. The desktop
// shows nothing for such direct changes, so volume and brightness changes are reported for our own display.
class LinuxMediaKeys final : public MediaKeys {
public:
    // What the on-screen display shows after a volume or brightness change.
    struct Display {
        std::string symbol;
        std::string text;
        double level = 0; // 0–1, for the level bar
        bool operator==(const Display&) const = default;
    };
    using DisplayHandler = std::function<void(const Display&)>;

    // The services are used on `worker` (the audio queue), so that a slow sound server never holds up the caller;
    // the players on `mediaQueue`, so that a hung player never holds up a volume step. `onDisplay` runs on
    // `main`. Everything given must outlive this object and the work it queued. `keyboardLight` may be null.
    LinuxMediaKeys(OutputVolume& volume, DisplayBrightness& brightness, MediaPlayers& players,
                   KeyboardBacklight* keyboardLight, Executor& worker, Executor& mediaQueue, Executor& main,
                   DisplayHandler onDisplay);

    void press(MediaKey key, bool fine) override;

    // The display for an output state; none is shown for a failed change.
    static Display volumeDisplay(double level, bool muted);
    static Display brightnessDisplay(double level);

private:
    // Volume presses waiting for the audio queue. Presses that come while one batch still waits join it, so a
    // burst becomes one change of the output, in the order pressed.
    struct VolumeBatch {
        std::vector<OutputVolume::Step> steps;
        bool taken = false;
    };

    void perform(MediaKey key, bool fine);
    void performVolume(const std::shared_ptr<VolumeBatch>& batch);
    void show(const Display& display);

    OutputVolume& volume_;
    DisplayBrightness& brightness_;
    MediaPlayers& players_;
    KeyboardBacklight* keyboardLight_;
    Executor& worker_;
    Executor& media_;
    Executor& main_;
    DisplayHandler onDisplay_;
    std::mutex batchLock_;
    // The batch queued last, while nothing else was queued after it; guarded by batchLock_.
    std::shared_ptr<VolumeBatch> openBatch_;
};

} // namespace ferlune
