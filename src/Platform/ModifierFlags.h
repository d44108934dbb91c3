#pragma once

#include <cstdint>

namespace ferlune {

// Modifier bits as the settings file keeps them with a key code. The backends translate them: command = Super,
// control = Ctrl, option = Alt, shift = Shift. `function` cannot be posted or read on X11 (the Fn key never
// leaves the keyboard's firmware there).
struct ModifierFlags {
    static constexpr std::uint64_t shift = 0x20000;
    static constexpr std::uint64_t control = 0x40000;
    static constexpr std::uint64_t option = 0x80000;
    static constexpr std::uint64_t command = 0x100000;
    static constexpr std::uint64_t function = 0x800000;
};

} // namespace ferlune
