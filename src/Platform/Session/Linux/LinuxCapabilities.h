#pragma once

#include "Platform/Session/PlatformCapabilities.h"

namespace ferlune {

class KeyboardBacklight;

// What the session's environment names and what answers on it: the X server and its extensions, sway's socket,
// KWin's and mutter's services on the session bus, /dev/uinput. Its own X connection, opened and closed here.
SessionFacts detectSessionFacts();

// Probes the running desktop: the session type and the X server's extensions, logind on the system bus, and the
// keyboard light given. Call it once at start-up and hand the record to the services; it opens and closes its own
// X connection.
PlatformCapabilities detectLinuxCapabilities(const KeyboardBacklight& keyboardBacklight);
// The same from session facts found before.
PlatformCapabilities detectLinuxCapabilities(const KeyboardBacklight& keyboardBacklight, SessionFacts facts);

} // namespace ferlune
