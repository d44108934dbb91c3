#pragma once

#include "Platform/Actions/LevelControl.h"
#include "Platform/Audio/MediaKeys.h"
#include "Platform/Audio/OutputVolume.h"
#include "Platform/Concurrency/Executor.h"

#include <functional>

namespace ferlune {

class MediaPlayers;

// Media keys performed directly: mute on the default sound output, play/pause and tracks on the MPRIS player. The
// desktop shows nothing for such direct changes, so a mute is reported for our own display.
class LinuxMediaKeys final : public MediaKeys {
public:
    using DisplayHandler = std::function<void(const LevelDisplay&)>;

    // The output is used on `worker` (the audio queue), so that a slow sound server never holds up the caller;
    // the players on `mediaQueue`, so that a hung player never holds up the output. `onDisplay` runs on `main`.
    // Everything given must outlive this object and the work it queued.
    LinuxMediaKeys(OutputVolume& volume, MediaPlayers& players, Executor& worker, Executor& mediaQueue, Executor& main,
                   DisplayHandler onDisplay);

    void press(MediaKey key) override;

private:
    void perform(MediaKey key);

    OutputVolume& volume_;
    MediaPlayers& players_;
    Executor& worker_;
    Executor& media_;
    Executor& main_;
    DisplayHandler onDisplay_;
};

} // namespace ferlune
