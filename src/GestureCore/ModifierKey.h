#pragma once

#include "EnumTable.h"

#include <cstdint>
#include <string_view>

namespace ferlune {

// The keys that can select a modifier layer. On X11 command is Super and option is Alt; `function` cannot be
// read there, so a layer on it never engages.
enum class ModifierKey : std::uint8_t { command, control, option, shift, function };

template <> struct EnumNames<ModifierKey> {
    static constexpr std::array<std::string_view, 5> names{"command", "control", "option", "shift", "function"};
};

// The key's display text, not localised.
constexpr std::string_view symbol(ModifierKey key) {
    constexpr std::array<std::string_view, 5> symbols{"⌘", "⌃", "⌥", "⇧", "fn"};
    return symbols[indexOf(key)];
}

} // namespace ferlune
