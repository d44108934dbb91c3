/*
 * Places a surface point in a corner square, an edge band, the middle, or a band outside its
 * active area, and splits a movement into parts along and across an edge. classify tests the four
 * corner squares first, then the nearest edge band, and then that edge's active range, which lies
 * between its two corner squares.
 */
#include "Zones.h"

#include <algorithm>
#include <array>

namespace ferlune {

double Zones::cornerBand(const Feel& feel) {
    return std::max(feel.edgeWidthMM, feel.cornerSizeMM);
}

Zones::Region Zones::classify(double x, double y, double width, double height, const Feel& feel) {
    const double m = cornerBand(feel);
    if (x < m && y > height - m) {
        return Region::ofCorner(Corner::topLeft);
    }
    if (x > width - m && y > height - m) {
        return Region::ofCorner(Corner::topRight);
    }
    if (x < m && y < m) {
        return Region::ofCorner(Corner::bottomLeft);
    }
    if (x > width - m && y < m) {
        return Region::ofCorner(Corner::bottomRight);
    }

    // Candidates in this order; on equal depths the earlier one wins, so only a strictly smaller depth replaces.
    struct Candidate {
        Edge edge;
        double depth;
    };
    const std::array<Candidate, 4> candidates{{
        {Edge::left, x},
        {Edge::right, width - x},
        {Edge::bottom, y},
        {Edge::top, height - y},
    }};
    const Candidate* nearest = nullptr;
    for (const Candidate& c : candidates) {
        // Only bands deeper than the point's distance count, and a tie keeps the earlier edge.
        // Example: on a surface 8 mm wide with edgeWidthMM 5, x = 4 is 4 mm from both sides, so
        // left is kept.
        if (feel.edgeWidthMM > c.depth && (nearest == nullptr || c.depth < nearest->depth)) {
            nearest = &c;
        }
    }
    if (nearest == nullptr) {
        return Region::middle();
    }
    if (!isInsideActiveArea(nearest->edge, alongPosition(nearest->edge, x, y), width, height, feel)) {
        return Region::outsideActiveArea();
    }
    return Region::ofEdge(nearest->edge);
}

Zones::Components Zones::components(Edge edge, double dx, double dy) {
    return isVertical(edge) ? Components{dy, dx} : Components{dx, dy};
}

double Zones::inward(Edge edge, double across) {
    return (edge == Edge::left || edge == Edge::bottom) ? across : -across;
}

double Zones::alongPosition(Edge edge, double x, double y) {
    return isVertical(edge) ? y : x;
}

Feel::Range Zones::activeRange(Edge edge, double width, double height, const Feel& feel) {
    const double m = cornerBand(feel);
    const double side = isVertical(edge) ? height : width;
    // Example: a height of 100 and a band of 10 give len 80, so an area of 0.25 to 0.75 reacts
    // from 30 to 70 mm. A side shorter than two bands gives len 0, and the range shrinks to the
    // point m.
    const double len = std::max(side - 2 * m, 0.0);
    const ActiveArea area = feel.activeArea(edge);
    return {m + area.start * len, m + area.end * len};
}

bool Zones::isInsideActiveArea(Edge edge, double along, double width, double height, const Feel& feel) {
    const Feel::Range range = activeRange(edge, width, height, feel);
    return range.lower <= along && along <= range.upper;
}

} // namespace ferlune
