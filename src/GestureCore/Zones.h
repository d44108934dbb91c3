#pragma once

#include "Corner.h"
#include "Edge.h"
#include "Feel.h"

namespace ferlune {

// The zone geometry of the surface: corners, edge bands and the middle. Lengths in mm, origin at the bottom-left
// corner, x growing to the right and y upward. Knows nothing of slots; the engine adds those tests.
class Zones {
public:
    Zones() = delete;

    // Where a point lies. Only the payload of the region's kind is meaningful and compared.
    struct Region {
        enum class Kind : std::uint8_t { edge, corner, middle, outsideActiveArea };
        Kind kind = Kind::middle;
        Edge edge = Edge::left;
        Corner corner = Corner::topLeft;

        static constexpr Region ofEdge(Edge e) { return {Kind::edge, e, Corner::topLeft}; }
        static constexpr Region ofCorner(Corner c) { return {Kind::corner, Edge::left, c}; }
        static constexpr Region middle() { return {Kind::middle, Edge::left, Corner::topLeft}; }
        static constexpr Region outsideActiveArea() { return {Kind::outsideActiveArea, Edge::left, Corner::topLeft}; }

        friend constexpr bool operator==(const Region& a, const Region& b) {
            if (a.kind != b.kind) {
                return false;
            }
            switch (a.kind) {
            case Kind::edge:
                return a.edge == b.edge;
            case Kind::corner:
                return a.corner == b.corner;
            default:
                return true;
            }
        }
    };

    // A movement split into its part along the edge and its part across it.
    struct Components {
        double along;
        double across;
    };

    static Region classify(double x, double y, double width, double height, const Feel& feel);
    static Components components(Edge edge, double dx, double dy);
    // The across component signed so that movement toward the middle is positive.
    static double inward(Edge edge, double across);
    // The coordinate that runs along the edge: y for the side edges, x for the top and bottom edges.
    static double alongPosition(Edge edge, double x, double y);
    // The reacting part of the edge, in mm in the coordinate of alongPosition; both ends belong to it.
    static Feel::Range activeRange(Edge edge, double width, double height, const Feel& feel);
    static bool isInsideActiveArea(Edge edge, double along, double width, double height, const Feel& feel);

    // Side of each corner square: the larger of the edge width and the corner size.
    static double cornerBand(const Feel& feel);
};

template <> struct EnumNames<Zones::Region::Kind> {
    static constexpr std::array<EnumRow<Zones::Region::Kind>, 4> rows{{
        {Zones::Region::Kind::edge, "edge"},
        {Zones::Region::Kind::corner, "corner"},
        {Zones::Region::Kind::middle, "middle"},
        {Zones::Region::Kind::outsideActiveArea, "outsideActiveArea"},
    }};
};

} // namespace ferlune
