#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ferlune {

class KeyboardLayout;

namespace KeyLayout {

// The lowest settings key code (0 ... 127) whose key types `text` without modifiers on the current layout;
// keypad keys never count. None when no key does, or the layout cannot be read.
std::optional<std::uint16_t> keyCode(std::string_view text, KeyboardLayout& layout);

} // namespace KeyLayout
} // namespace ferlune
