#pragma once

#include "EnumTable.h"

#include <cstdint>

namespace ferlune {

// The reason for the engine's latest decision, shown by the live monitor.
enum class EngineNote : std::uint8_t {
    idle,
    edgePending,
    edgeSliding,
    cornerTouch,
    cornerTapWaiting,
    doubleTap,
    middle,
    palm,
    blocked,
    multiFinger,
    movedAcross,
    secondFinger,
    cornerMoved,
    cornerTooLong,
    outsideActiveArea,
    inactiveSlot,
    cornerHold,
    flick,
    flickTooSlow,
};

template <> struct EnumNames<EngineNote> {
    static constexpr std::array<std::string_view, 19> names{
        "idle",         "edgePending",  "edgeSliding", "cornerTouch",   "cornerTapWaiting",
        "doubleTap",    "middle",       "palm",        "blocked",       "multiFinger",
        "movedAcross",  "secondFinger", "cornerMoved", "cornerTooLong", "outsideActiveArea",
        "inactiveSlot", "cornerHold",   "flick",       "flickTooSlow",
    };
};

} // namespace ferlune
