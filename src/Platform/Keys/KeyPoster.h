#pragma once

#include "Platform/Audio/MediaKey.h"

#include <cstdint>

namespace ferlune {

class KeyboardOutput;
class MediaKeys;

// The action runner's posting layer: whole key presses and media keys. Main thread.
class KeyPoster {
public:
    KeyPoster(KeyboardOutput& keyboard, MediaKeys& media) : keyboard_(keyboard), media_(media) {}

    // Key down, then key up, each with exactly `flags` (ModifierFlags). A half that cannot be posted is skipped
    // and never retried; the up is posted even when the down failed, so no key is left held.
    // Keys go to the focused window: X11 cannot address one process.
    void postKey(std::uint16_t keyCode, std::uint64_t flags);
    void postMediaKey(MediaKey key);

private:
    KeyboardOutput& keyboard_;
    MediaKeys& media_;
};

} // namespace ferlune
