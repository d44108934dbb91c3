/*
 * Sends each media key to its own queue: mute goes to the worker, which toggles the default output
 * and passes the new level or the server's trouble to the display handler on the main queue; play
 * and the track keys go to the media queue and on to the players.
 */
#include "LinuxMediaKeys.h"

#include "Platform/Actions/OutputVolumeLevel.h"
#include "Platform/Media/MediaPlayers.h"

namespace ferlune {

LinuxMediaKeys::LinuxMediaKeys(OutputVolume& volume, MediaPlayers& players, Executor& worker, Executor& mediaQueue,
                               Executor& main, DisplayHandler onDisplay)
    : volume_(volume), players_(players), worker_(worker), media_(mediaQueue), main_(main),
      onDisplay_(std::move(onDisplay)) {}

void LinuxMediaKeys::press(MediaKey key) {
    (key == MediaKey::mute ? worker_ : media_).async([this, key] { perform(key); });
}

void LinuxMediaKeys::perform(MediaKey key) {
    switch (key) {
    case MediaKey::mute: {
        std::optional<LevelDisplay> display;
        if (const auto state = volume_.toggleMute()) {
            display = OutputVolumeLevel::display(*state);
        } else if (const SoundServerState why = volume_.serverState(); why != SoundServerState::ready) {
            display = displayOf(why);
        }
        if (display && onDisplay_) {
            // The handler and the display are copied into the task, so the main queue runs on its
            // own copies.
            main_.async([handler = onDisplay_, display = *display] { handler(display); });
        }
        return;
    }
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
    }
}

} // namespace ferlune
