#pragma once

namespace ferlune {

// What keeps Ferlune from the access it needs, as of one check; all false is full access. Each flag is one thing
// the user can be told to fix.
struct AccessGaps {
    // Not an X11 session (Wayland): nothing can be watched, held or posted. The X extensions are then not judged.
    bool notX11 = false;
    // The X server has no XTest: no key or click can be posted.
    bool noXTest = false;
    // The X server has no XInput 2: the pointer cannot be watched.
    bool noXInput2 = false;
    // A trackpad's event node that this user may not read (not in the `input` group).
    bool trackpadUnreadable = false;
    // No trackpad connected. It withholds nothing (there is nothing to read), but the edges have nothing to work on.
    bool noTrackpad = false;

    bool withholdsAccess() const { return notX11 || noXTest || noXInput2 || trackpadUnreadable; }

    friend bool operator==(const AccessGaps&, const AccessGaps&) = default;
};

} // namespace ferlune
