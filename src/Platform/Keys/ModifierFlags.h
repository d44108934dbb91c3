#pragma once

#include "GestureCore/KeyCombo.h"

#include <cstdint>

namespace ferlune {

// Modifier bits as the settings file keeps them with a key code: a recorded combination's masks and the Fn key's.
// The backends translate them: command = Super, control = Ctrl, option = Alt, shift = Shift. `function` cannot be
// posted or read on X11 (the Fn key never leaves the keyboard's firmware there).
struct ModifierFlags {
    static constexpr std::uint64_t shift = KeyCombo::shiftMask;
    static constexpr std::uint64_t control = KeyCombo::controlMask;
    static constexpr std::uint64_t option = KeyCombo::optionMask;
    static constexpr std::uint64_t command = KeyCombo::commandMask;
    static constexpr std::uint64_t function = 0x800000;
};

} // namespace ferlune
