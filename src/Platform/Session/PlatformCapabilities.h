#pragma once

#include "SessionBackends.h"

namespace ferlune {

// What this desktop offers, found once at start-up, so that each caller can take its fallback when a facility is
// missing instead of failing at the moment of use.
struct PlatformCapabilities {
    // What the session was found to be and offer, and the backend chosen from that for each facility.
    SessionFacts facts;
    SessionBackends backends;
    // The X server's extensions, in an X11 session only (XWayland's reach only its own clients).
    // XTest: posting keys and clicks. Without it no key or click can be posted.
    bool xtest = false;
    // XInput 2 raw events: watching pointer motion, clicks and key presses from every device.
    bool xinput2 = false;
    // XFixes: pointer barriers and hiding the cursor. Without it the pointer is neither pinned nor hidden.
    bool xfixes = false;
    // logind reachable on the system bus: locking the screen at once, sleep and session notices, brightness
    // writes for the user. Without it the lock falls back to a posted key and root-only sysfs files stay unwritable.
    bool logind = false;
    // A keyboard backlight under /sys/class/leds.
    bool keyboardBacklight = false;

    friend bool operator==(const PlatformCapabilities&, const PlatformCapabilities&) = default;
};

} // namespace ferlune
