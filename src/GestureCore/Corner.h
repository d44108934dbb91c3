#pragma once

#include "EnumTable.h"

#include <cstdint>

namespace ferlune {

enum class Corner : std::uint8_t { topLeft, topRight, bottomLeft, bottomRight };

template <> struct EnumNames<Corner> {
    static constexpr std::array<EnumRow<Corner>, 4> rows{{
        {Corner::topLeft, "topLeft"},
        {Corner::topRight, "topRight"},
        {Corner::bottomLeft, "bottomLeft"},
        {Corner::bottomRight, "bottomRight"},
    }};
};

} // namespace ferlune
