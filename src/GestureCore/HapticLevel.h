#pragma once

#include "EnumTable.h"

#include <cstdint>

namespace ferlune {

// Strength of the haptic tick; `off` gives none.
enum class HapticLevel : std::uint8_t { off, light, medium, strong };

template <> struct EnumNames<HapticLevel> {
    static constexpr std::array<std::string_view, 4> names{"off", "light", "medium", "strong"};
};

} // namespace ferlune
