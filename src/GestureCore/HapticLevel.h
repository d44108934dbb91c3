#pragma once

#include "EnumTable.h"

#include <cstdint>

namespace ferlune {

// Strength of the haptic tick; `off` gives none.
enum class HapticLevel : std::uint8_t { off, light, medium, strong };

template <> struct EnumNames<HapticLevel> {
    static constexpr std::array<EnumRow<HapticLevel>, 4> rows{{
        {HapticLevel::off, "off"},
        {HapticLevel::light, "light"},
        {HapticLevel::medium, "medium"},
        {HapticLevel::strong, "strong"},
    }};
};

} // namespace ferlune
