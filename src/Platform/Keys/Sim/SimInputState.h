#pragma once

#include "Platform/Keys/InputState.h"

namespace ferlune {

// Keyboard and pointer state that the test sets.
class SimInputState final : public InputState {
public:
    std::uint64_t modifierFlags() override { return flags; }
    double secondsSinceLastKeyDown() override { return sinceKeyDown; }
    bool mouseButtonsHeld() override { return buttonsHeld; }
    std::optional<Point> pointerLocation() override { return pointer; }

    std::uint64_t flags = 0;
    double sinceKeyDown = 1000;
    bool buttonsHeld = false;
    // None stands for a pointer that cannot be read.
    std::optional<Point> pointer = Point{100, 100};
};

} // namespace ferlune
