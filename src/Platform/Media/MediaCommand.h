#pragma once

#include "GestureCore/EnumTable.h"

#include <cstdint>

namespace ferlune {

// A transport command for the media player; the raw values are the MPRIS method names.
enum class MediaCommand : std::uint8_t { playPause, next, previous };

template <> struct EnumNames<MediaCommand> {
    static constexpr std::array<EnumRow<MediaCommand>, 3> rows{{
        {MediaCommand::playPause, "PlayPause"},
        {MediaCommand::next, "Next"},
        {MediaCommand::previous, "Previous"},
    }};
};

} // namespace ferlune
