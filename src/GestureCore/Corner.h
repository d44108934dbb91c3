#pragma once

#include "EnumTable.h"

#include <cstdint>

namespace ferlune {

enum class Corner : std::uint8_t { topLeft, topRight, bottomLeft, bottomRight };

template <> struct EnumNames<Corner> {
    static constexpr std::array<std::string_view, 4> names{"topLeft", "topRight", "bottomLeft", "bottomRight"};
};

} // namespace ferlune
