#pragma once

#include "Corner.h"
#include "Edge.h"

#include <array>
#include <optional>

namespace ferlune {

// The eight places that carry a configured action: the four edges in Edge order, then the four corners in
// Corner order. The mapping is positional: an edge's slot has the edge's index, a corner's slot its index + 4.
enum class Slot : std::uint8_t {
    edgeLeft,
    edgeRight,
    edgeTop,
    edgeBottom,
    cornerTopLeft,
    cornerTopRight,
    cornerBottomLeft,
    cornerBottomRight,
};

template <> struct EnumNames<Slot> {
    static constexpr std::array<EnumRow<Slot>, 8> rows{{
        {Slot::edgeLeft, "edgeLeft"},
        {Slot::edgeRight, "edgeRight"},
        {Slot::edgeTop, "edgeTop"},
        {Slot::edgeBottom, "edgeBottom"},
        {Slot::cornerTopLeft, "cornerTopLeft"},
        {Slot::cornerTopRight, "cornerTopRight"},
        {Slot::cornerBottomLeft, "cornerBottomLeft"},
        {Slot::cornerBottomRight, "cornerBottomRight"},
    }};
};

constexpr Slot slotFor(Edge edge) {
    return static_cast<Slot>(indexOf(edge));
}

constexpr Slot slotFor(Corner corner) {
    return static_cast<Slot>(indexOf(corner) + 4);
}

constexpr bool isEdge(Slot slot) {
    return indexOf(slot) < 4;
}

constexpr std::optional<Edge> edgeOf(Slot slot) {
    if (!isEdge(slot)) {
        return std::nullopt;
    }
    return static_cast<Edge>(indexOf(slot));
}

constexpr std::optional<Corner> cornerOf(Slot slot) {
    if (isEdge(slot)) {
        return std::nullopt;
    }
    return static_cast<Corner>(indexOf(slot) - 4);
}

constexpr std::array<Slot, 4> edgeSlots() {
    return {Slot::edgeLeft, Slot::edgeRight, Slot::edgeTop, Slot::edgeBottom};
}

constexpr std::array<Slot, 4> cornerSlots() {
    return {Slot::cornerTopLeft, Slot::cornerTopRight, Slot::cornerBottomLeft, Slot::cornerBottomRight};
}

} // namespace ferlune
