#pragma once

#include "EnumTable.h"

#include <cstdint>

namespace ferlune {

// One side of the trackpad. x grows to the right and y upward, so `top` is the side with the largest y.
enum class Edge : std::uint8_t { left, right, top, bottom };

template <> struct EnumNames<Edge> {
    static constexpr std::array<EnumRow<Edge>, 4> rows{{
        {Edge::left, "left"},
        {Edge::right, "right"},
        {Edge::top, "top"},
        {Edge::bottom, "bottom"},
    }};
};

// The two side edges are vertical lines: a slide along them moves in y.
constexpr bool isVertical(Edge edge) {
    return edge == Edge::left || edge == Edge::right;
}

} // namespace ferlune
