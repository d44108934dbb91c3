#pragma once

#include <cstdint>

namespace ferlune {

// The keyboard's media keys. The values are the numbers actions use for them; they are never stored.
enum class MediaKey : std::uint8_t {
    soundUp = 0,
    soundDown = 1,
    brightnessUp = 2,
    brightnessDown = 3,
    mute = 7,
    play = 16,
    next = 17,
    previous = 18,
    illuminationUp = 21,
    illuminationDown = 22,
};

// Keys that step a level; only they take a fine step.
constexpr bool isLevelKey(MediaKey key) {
    switch (key) {
    case MediaKey::soundUp:
    case MediaKey::soundDown:
    case MediaKey::brightnessUp:
    case MediaKey::brightnessDown:
    case MediaKey::illuminationUp:
    case MediaKey::illuminationDown:
        return true;
    default:
        return false;
    }
}

} // namespace ferlune
