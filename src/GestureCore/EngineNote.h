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
    static constexpr std::array<EnumRow<EngineNote>, 19> rows{{
        {EngineNote::idle, "idle"},
        {EngineNote::edgePending, "edgePending"},
        {EngineNote::edgeSliding, "edgeSliding"},
        {EngineNote::cornerTouch, "cornerTouch"},
        {EngineNote::cornerTapWaiting, "cornerTapWaiting"},
        {EngineNote::doubleTap, "doubleTap"},
        {EngineNote::middle, "middle"},
        {EngineNote::palm, "palm"},
        {EngineNote::blocked, "blocked"},
        {EngineNote::multiFinger, "multiFinger"},
        {EngineNote::movedAcross, "movedAcross"},
        {EngineNote::secondFinger, "secondFinger"},
        {EngineNote::cornerMoved, "cornerMoved"},
        {EngineNote::cornerTooLong, "cornerTooLong"},
        {EngineNote::outsideActiveArea, "outsideActiveArea"},
        {EngineNote::inactiveSlot, "inactiveSlot"},
        {EngineNote::cornerHold, "cornerHold"},
        {EngineNote::flick, "flick"},
        {EngineNote::flickTooSlow, "flickTooSlow"},
    }};
};

} // namespace ferlune
