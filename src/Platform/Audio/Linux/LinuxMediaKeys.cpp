#include "LinuxMediaKeys.h"

#include "Platform/Audio/OutputVolume.h"
#include "Platform/Lights/DisplayBrightness.h"
#include "Platform/Lights/KeyboardBacklight.h"
#include "Platform/Media/MediaPlayers.h"

#include <algorithm>

namespace ferlune {

namespace {

// The keyboard light moves by the same fractions as the volume and the display.
constexpr double keyboardStep = 1.0 / 16;
constexpr double keyboardFineStep = 1.0 / 64;

} // namespace

LinuxMediaKeys::LinuxMediaKeys(OutputVolume& volume, DisplayBrightness& brightness, MediaPlayers& players,
                               KeyboardBacklight* keyboardLight, Executor& worker, Executor& mediaQueue, Executor& main,
                               DisplayHandler onDisplay)
    : volume_(volume), brightness_(brightness), players_(players), keyboardLight_(keyboardLight), worker_(worker),
      media_(mediaQueue), main_(main), onDisplay_(std::move(onDisplay)) {}

LinuxMediaKeys::Display LinuxMediaKeys::volumeDisplay(double level, bool muted) {
    // A muted output is silent whatever its level, so its bar is empty.
    const bool silent = muted || level <= 0;
    return {silent ? "speaker.slash.fill" : "speaker.wave.2.fill", "Volume", muted ? 0.0 : level};
}

LinuxMediaKeys::Display LinuxMediaKeys::brightnessDisplay(double level) {
    return {"sun.max.fill", "Brightness", level};
}

void LinuxMediaKeys::press(MediaKey key, bool fine) {
    // Only the level keys take a fine step.
    fine = fine && isLevelKey(key);
    if (key == MediaKey::soundUp || key == MediaKey::soundDown) {
        const OutputVolume::Step step{key == MediaKey::soundUp, fine};
        std::lock_guard guard(batchLock_);
        if (openBatch_ && !openBatch_->taken) {
            openBatch_->steps.push_back(step);
            return;
        }
        openBatch_ = std::make_shared<VolumeBatch>(VolumeBatch{{step}, false});
        worker_.async([this, batch = openBatch_] { performVolume(batch); });
        return;
    }
    {
        // A press of another key keeps later volume presses from joining a batch queued before it.
        std::lock_guard guard(batchLock_);
        openBatch_.reset();
    }
    const bool player = key == MediaKey::play || key == MediaKey::next || key == MediaKey::previous;
    (player ? media_ : worker_).async([this, key, fine] { perform(key, fine); });
}

void LinuxMediaKeys::performVolume(const std::shared_ptr<VolumeBatch>& batch) {
    std::vector<OutputVolume::Step> steps;
    {
        std::lock_guard guard(batchLock_);
        batch->taken = true;
        steps.swap(batch->steps);
        if (openBatch_ == batch) {
            openBatch_.reset();
        }
    }
    if (const auto state = volume_.steps(steps)) {
        show(volumeDisplay(state->level, state->muted));
    }
}

void LinuxMediaKeys::show(const Display& display) {
    if (onDisplay_) {
        main_.async([handler = onDisplay_, display] { handler(display); });
    }
}

void LinuxMediaKeys::perform(MediaKey key, bool fine) {
    switch (key) {
    case MediaKey::soundUp:
    case MediaKey::soundDown:
        if (const auto state = volume_.step(key == MediaKey::soundUp, fine)) {
            show(volumeDisplay(state->level, state->muted));
        }
        return;
    case MediaKey::mute:
        if (const auto state = volume_.toggleMute()) {
            show(volumeDisplay(state->level, state->muted));
        }
        return;
    case MediaKey::brightnessUp:
    case MediaKey::brightnessDown:
        if (const auto level = brightness_.step(key == MediaKey::brightnessUp, fine)) {
            show(brightnessDisplay(*level));
        }
        return;
    // Without a player, or with one that refuses, nothing happens, as with a media key that nobody handles.
    case MediaKey::play:
        static_cast<void>(players_.perform(MediaCommand::playPause));
        return;
    case MediaKey::next:
        static_cast<void>(players_.perform(MediaCommand::next));
        return;
    case MediaKey::previous:
        static_cast<void>(players_.perform(MediaCommand::previous));
        return;
    case MediaKey::illuminationUp:
    case MediaKey::illuminationDown:
        if (keyboardLight_ != nullptr && keyboardLight_->isUsable()) {
            if (const auto now = keyboardLight_->brightness()) {
                const double change = fine ? keyboardFineStep : keyboardStep;
                keyboardLight_->setBrightness(
                    std::clamp(*now + (key == MediaKey::illuminationUp ? change : -change), 0.0, 1.0));
            }
        }
        return;
    }
}

} // namespace ferlune
