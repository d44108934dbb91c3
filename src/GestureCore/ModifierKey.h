#pragma once

#include "EnumTable.h"

#include <cstdint>
#include <string_view>

namespace ferlune {

// The keys that can select a modifier layer. On X11 command is Super and option is Alt; `function` cannot be
// read there, so a layer on it never engages.
enum class ModifierKey : std::uint8_t { command, control, option, shift, function };

template <> struct EnumNames<ModifierKey> {
    static constexpr std::array<EnumRow<ModifierKey>, 5> rows{{
        {ModifierKey::command, "command"},
        {ModifierKey::control, "control"},
        {ModifierKey::option, "option"},
        {ModifierKey::shift, "shift"},
        {ModifierKey::function, "function"},
    }};
};

// The key's display text, not localised.
constexpr std::string_view symbol(ModifierKey key) {
    constexpr std::array<EnumRow<ModifierKey>, 5> symbols{{
        {ModifierKey::command, "⌘"},
        {ModifierKey::control, "⌃"},
        {ModifierKey::option, "⌥"},
        {ModifierKey::shift, "⇧"},
        {ModifierKey::function, "fn"},
    }};
    static_assert(holdsEveryCaseInOrder(symbols, &EnumRow<ModifierKey>::value));
    return symbols[indexOf(key)].name;
}

} // namespace ferlune
