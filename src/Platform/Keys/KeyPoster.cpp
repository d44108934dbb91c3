#include "KeyPoster.h"

#include "KeyboardOutput.h"
#include "Platform/Audio/MediaKeys.h"

namespace ferlune {

void KeyPoster::postKey(std::uint16_t keyCode, std::uint64_t flags) {
    // Failures are deliberately not reported: an action that could not post its key simply does nothing.
    (void)keyboard_.postKey(keyCode, flags, true);
    (void)keyboard_.postKey(keyCode, flags, false);
}

void KeyPoster::postMediaKey(MediaKey key) {
    media_.press(key);
}

} // namespace ferlune
