#include "ProgramQueues.h"

namespace ferlune {

Queues ProgramQueues::queues() {
    return {
        .main = main_,
        .touch = touch_,
        .audio = audio_,
        .nowPlaying = nowPlaying_,
        .mpris = mpris_,
        .shortcuts = shortcuts_,
        .appVolume = appVolume_,
        .media = media_,
        .clipboard = clipboard_,
        .entries = entries_,
        .windows = windows_,
    };
}

void ProgramQueues::finish() {
    audio_.sync([] {});
    appVolume_.sync([] {});
    media_.sync([] {});
    // The media service's answers go on to the now-playing queue: finish those first.
    mpris_.sync([] {});
    nowPlaying_.sync([] {});
    shortcuts_.sync([] {});
    // The last favourites saved are written before we go.
    clipboard_.sync([] {});
    entries_.sync([] {});
    windows_.sync([] {});
}

} // namespace ferlune
