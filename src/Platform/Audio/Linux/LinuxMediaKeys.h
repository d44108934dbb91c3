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

    // The services are used on `worker` (the audio queue), so that a slow sound server or player never holds up
    // the caller; `onDisplay` runs on `main`. Everything given must outlive this object and the work it queued.
    LinuxMediaKeys(OutputVolume& volume, MediaPlayers& players, Executor& worker, Executor& main,
                   DisplayHandler onDisplay);

    void press(MediaKey key) override;

private:
    void perform(MediaKey key);

    OutputVolume& volume_;
    MediaPlayers& players_;
    Executor& worker_;
    Executor& main_;
    DisplayHandler onDisplay_;
};

} // namespace ferlune
