#pragma once

#include "Platform/Session/PlatformCapabilities.h"

namespace ferlune {

class KeyboardBacklight;

// Probes the running desktop: the session type and the X server's extensions, logind on the system bus, and the
// keyboard light given. Call it once at start-up and hand the record to the services; it opens and closes its own
// X connection.
PlatformCapabilities detectLinuxCapabilities(const KeyboardBacklight& keyboardBacklight);

} // namespace ferlune
