#pragma once

#include "Platform/Pointer/Point.h"

#include <cstdint>
#include <optional>

namespace ferlune {

// What the keyboard and the pointer are doing right now, as the frame pipeline asks for it. Any thread.
class InputState {
public:
    virtual ~InputState() = default;

    // The modifier keys held now, as ModifierFlags bits.
    virtual std::uint64_t modifierFlags() = 0;
    // Seconds since the user last pressed a key; keys the program posted itself do not count. Large when no key
    // was pressed since the start.
    virtual double secondsSinceLastKeyDown() = 0;
    // Whether any mouse button is held down now.
    virtual bool mouseButtonsHeld() = 0;
    // The pointer's position; none when it cannot be read.
    virtual std::optional<Point> pointerLocation() = 0;
};

} // namespace ferlune
