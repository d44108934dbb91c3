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
    audio_.drain();
    appVolume_.drain();
    media_.drain();
    // The media service's answers go on to the now-playing queue: finish those first.
    mpris_.drain();
    nowPlaying_.drain();
    shortcuts_.drain();
    clipboard_.drain();
    entries_.drain();
    windows_.drain();
}

} // namespace ferlune
