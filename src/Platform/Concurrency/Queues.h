#pragma once

namespace ferlune {

class Executor;

// The program's queues, each named by what runs on it. A service is handed the ones it needs by these names, so
// that a call site that runs two roles on one queue (a test's main queue doing the audio work) says so.
struct Queues {
    // The event loop: views, published values and the coordinator's effects.
    Executor& main;
    // Frames and the gesture engines.
    Executor& touch;
    // The sound server's output volume and microphones, push-to-talk, calls, the keyboard light.
    Executor& audio;
    // Asking the media players what plays.
    Executor& nowPlaying;
    // The media players' bus requests, kept apart from the asking so that its time-out runs on time while a slow
    // player keeps a request busy.
    Executor& mpris;
    // Listing and starting the user's shortcuts.
    Executor& shortcuts;
    // Per-application volume: its crowds of streams never hold up the microphone or the output volume.
    Executor& appVolume;
    // Play/pause and tracks: a hung player never holds up a volume step.
    Executor& media;
    // Reading the clipboard (which waits on whichever program owns it) and making its previews.
    Executor& clipboard;
    // Reading the installed desktop entries, which may be many, large or not files at all.
    Executor& entries;
    // Window moves, which wait for the window manager's answer.
    Executor& windows;

    // The same queues with the three a step goes through taken by others (wrappers that trace or count their tasks).
    Queues withStepQueues(Executor& mainQueue, Executor& touchQueue, Executor& audioQueue) const {
        return {.main = mainQueue,
                .touch = touchQueue,
                .audio = audioQueue,
                .nowPlaying = nowPlaying,
                .mpris = mpris,
                .shortcuts = shortcuts,
                .appVolume = appVolume,
                .media = media,
                .clipboard = clipboard,
                .entries = entries,
                .windows = windows};
    }
};

} // namespace ferlune
