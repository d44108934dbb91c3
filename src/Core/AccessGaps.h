#pragma once

namespace ferlune {

// What keeps Ferlune from the access it needs, as of one check; all false is full access. Each flag is one thing
// the user can be told to fix, or told is not there in this session.
struct AccessGaps {
    // Neither an X11 nor a Wayland session (a console, a display that does not answer): nothing can be watched,
    // held or posted. The X extensions are then not judged.
    bool noSession = false;
    // The X server has no XTest: no key or click can be posted.
    bool noXTest = false;
    // The X server has no XInput 2: the pointer cannot be watched.
    bool noXInput2 = false;
    // A trackpad's event node that this user may not read (not in the `input` group).
    bool trackpadUnreadable = false;
    // No trackpad connected. It withholds nothing (there is nothing to read), but the edges have nothing to work on.
    bool noTrackpad = false;

    // A Wayland session. The edges work as far as the session lets them; none of the flags below withholds the
    // edges that need nothing of what is missing.
    bool wayland = false;
    // /dev/uinput cannot be written: the pointer is not held still during a slide and a corner tap also clicks.
    bool noPointerHold = false;
    // No way to post keys in this session: custom keys, tabs, zoom, the desktop's views and pasting clips.
    bool noPostedKeys = false;
    // The compositor does not tell Ferlune the application in front: per-application setups and volumes do not
    // follow it.
    bool noFrontApp = false;
    // The compositor does not let Ferlune move windows or show the desktop.
    bool noWindowMoves = false;

    bool withholdsAccess() const { return noSession || noXTest || noXInput2 || trackpadUnreadable; }
    // Whether the setup help has a step for something missing here (the input group, the uinput rule).
    bool helpCanFix() const { return trackpadUnreadable || noPointerHold || (noPostedKeys && wayland); }

    friend bool operator==(const AccessGaps&, const AccessGaps&) = default;
};

} // namespace ferlune
