#pragma once

#include <cstdint>

namespace ferlune {

// Posts one half of a key press into the session, marked as the program's own.
class KeyboardOutput {
public:
    virtual ~KeyboardOutput() = default;
    // `keyCode` is a settings key code (VirtualKeyCodes), `flags` ModifierFlags bits: the posted key carries
    // exactly these modifiers, whatever the user holds. False when the event could not be made or posted.
    virtual bool postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) = 0;
};

} // namespace ferlune
