#pragma once

#include "EnumTable.h"

#include <cstdint>

namespace ferlune {

// When the floating microphone badge shows: never; while the microphone is muted or push-to-talk holds it open;
// the same but only during a call.
enum class MicBadgeMode : std::uint8_t { off, whenMuted, inCalls };

template <> struct EnumNames<MicBadgeMode> {
    static constexpr std::array<EnumRow<MicBadgeMode>, 3> rows{{
        {MicBadgeMode::off, "off"},
        {MicBadgeMode::whenMuted, "whenMuted"},
        {MicBadgeMode::inCalls, "inCalls"},
    }};
};

} // namespace ferlune
