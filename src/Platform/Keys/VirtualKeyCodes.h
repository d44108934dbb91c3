#pragma once

#include <cstdint>
#include <optional>

namespace ferlune {

// The key codes the settings store: positions on the ANSI keyboard layout (0 = A, 1 = S, 36 = Return ...), as
// recorded by the settings file's key combinations. The table maps each to the Linux evdev KEY_* code of the key
// in the same place; an X keycode is the evdev code + 8.
namespace VirtualKeyCodes {

// Highest key code a key combination may hold.
inline constexpr std::uint16_t maxKeyCode = 127;
// Keys the program posts by itself: tabs step with Tab, videos with the arrows.
inline constexpr std::uint16_t tabKey = 48;
inline constexpr std::uint16_t leftArrowKey = 123;
inline constexpr std::uint16_t rightArrowKey = 124;
// A key no combination can hold, which the program posts itself: the PC keyboard's Print key, on which desktops
// put their screenshot tools.
inline constexpr std::uint16_t printKey = 0x100;

std::optional<int> toEvdev(std::uint16_t keyCode);
std::optional<std::uint16_t> fromEvdev(int evdevCode);
// Keys of the numeric keypad, which never stand for a character in a key-layout lookup.
bool isKeypad(std::uint16_t keyCode);

} // namespace VirtualKeyCodes
} // namespace ferlune
