#pragma once

#include "EnumTable.h"

#include <cstdint>

namespace ferlune {

// The action layers of the edges: `command` while layer key 1 is held, `control` while layer key 2 is held,
// whatever keys those are. Never stored in the settings file.
enum class Layer : std::uint8_t { base, command, control };

template <> struct EnumNames<Layer> {
    static constexpr std::array<EnumRow<Layer>, 3> rows{{
        {Layer::base, "base"},
        {Layer::command, "command"},
        {Layer::control, "control"},
    }};
};

} // namespace ferlune
