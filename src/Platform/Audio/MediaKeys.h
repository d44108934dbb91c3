#pragma once

#include "MediaKey.h"

namespace ferlune {

// Performs what a media key asks for. No desktop shows or acts on synthetic media keys reliably, so each backend
// does the work itself (sound server, media players).
class MediaKeys {
public:
    virtual ~MediaKeys() = default;
    // One full press (down and up).
    virtual void press(MediaKey key) = 0;
};

} // namespace ferlune
