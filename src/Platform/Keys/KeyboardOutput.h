#pragma once

#include <cstdint>

namespace ferlune {

// Posts one half of a key press into the session, marked as the program's own.
class KeyboardOutput {
public:
    virtual ~KeyboardOutput() = default;
    // `keyCode` is a settings key code (VirtualKeyCodes), `flags` ModifierFlags bits: the posted key carries
    // exactly these modifiers, whatever the user holds. A press and its release make one key press as typed: the
    // modifiers stay down between them, and after the release the keyboard is as it was before the press. False
    // when the event could not be made or posted.
    virtual bool postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) = 0;
};

} // namespace ferlune
