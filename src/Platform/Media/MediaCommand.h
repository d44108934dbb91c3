#pragma once

#include "GestureCore/EnumTable.h"

#include <cstdint>

namespace ferlune {

// A transport command for the media player; the raw values are the MPRIS method names.
enum class MediaCommand : std::uint8_t { playPause, next, previous };

template <> struct EnumNames<MediaCommand> {
    static constexpr std::array<std::string_view, 3> names{"PlayPause", "Next", "Previous"};
};

} // namespace ferlune
