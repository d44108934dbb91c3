#pragma once

#include "MediaKey.h"

namespace ferlune {

// Performs what a media key asks for. No desktop shows or acts on synthetic media keys reliably, so each backend
// does the work itself (sound server, media players, backlight).
class MediaKeys {
public:
    virtual ~MediaKeys() = default;
    // One full press (down and up). `fine` asks for a smaller step.
    virtual void press(MediaKey key, bool fine) = 0;
};

} // namespace ferlune
