#pragma once

#include <cstdint>

namespace ferlune {

// The keyboard's media keys that commands and track steps press. The values are the numbers actions use for them;
// they are never stored. Level slides do not go through keys: they step their level controls.
enum class MediaKey : std::uint8_t {
    mute = 7,
    play = 16,
    next = 17,
    previous = 18,
};

} // namespace ferlune
