/*
 * Checks how Zones::classify sorts a touch point on a surface into a corner, an edge, the middle
 * or outside an edge's active area, and how activeRange sets the stretch of each edge that
 * responds. Coordinates grow upward and to the right, so a point with high y lies near the top
 * edge. Every bound is strict: with a default Feel, the edge band covers depths below 8 and the
 * corner band covers depths below 12 from both sides. PrintTo gives failure messages readable
 * Regions.
 */
#include "GestureCore/Zones.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ferlune {
// Found by gtest through argument-dependent lookup, so it must live in Region's namespace. It
// prints the kind, plus the edge or corner only for those kinds.
void PrintTo(const Zones::Region& region, std::ostream* out) {
    *out << rawValue(region.kind);
    if (region.kind == Zones::Region::Kind::edge) {
        *out << '(' << rawValue(region.edge) << ')';
    } else if (region.kind == Zones::Region::Kind::corner) {
        *out << '(' << rawValue(region.corner) << ')';
    }
}
} // namespace ferlune

using namespace ferlune;
using Region = Zones::Region;

namespace {
// Surface size shared by every test below: 120 wide and 75 high.
constexpr double width = 120;
constexpr double height = 75;
} // namespace

TEST(Zones, ClassifiesCornersEdgesAndMiddleWithStrictBounds) {
    struct Case {
        double x, y;
        Region expected;
    };
    // A corner needs both coordinates below 12 from its sides, so (5, 12) is the left edge while
    // (5, 11.9) is the bottom-left corner. An edge needs a depth below 8, so 7.9 is on the edge
    // and 8 is in the middle.
    const Case cases[] = {
        {5, 70, Region::ofCorner(Corner::topLeft)},
        {115, 70, Region::ofCorner(Corner::topRight)},
        {5, 5, Region::ofCorner(Corner::bottomLeft)},
        {115, 5, Region::ofCorner(Corner::bottomRight)},
        {5, 40, Region::ofEdge(Edge::left)},
        {5, 12, Region::ofEdge(Edge::left)}, // 12 is not below the corner band
        {5, 11.9, Region::ofCorner(Corner::bottomLeft)},
        {116, 40, Region::ofEdge(Edge::right)},
        {60, 4, Region::ofEdge(Edge::bottom)},
        {60, 71, Region::ofEdge(Edge::top)},
        {60, 40, Region::middle()},
        {60, 8, Region::middle()}, // depth 8 is not below the edge width
        {12, 4, Region::ofEdge(Edge::bottom)},
        {7.9, 40, Region::ofEdge(Edge::left)},
        {8, 40, Region::middle()},
    };
    const Feel feel;
    for (const Case& c : cases) {
        EXPECT_EQ(Zones::classify(c.x, c.y, width, height, feel), c.expected) << c.x << ", " << c.y;
    }
}

TEST(Zones, CornerBandIsTheLargerOfEdgeWidthAndCornerSize) {
    Feel feel;
    feel.edgeWidthMM = 14;
    // With an edge width of 14 over a corner size of 10, the band becomes 14. The point (5, 62)
    // sits 75 - 62 = 13 from the top, inside the band, so it is the top-left corner.
    feel.cornerSizeMM = 10; // an unclamped feel may hold a corner smaller than the band
    EXPECT_EQ(Zones::classify(5, 62, width, height, feel), Region::ofCorner(Corner::topLeft));
    EXPECT_EQ(Zones::activeRange(Edge::left, width, height, feel).lower, 14);
}

TEST(Zones, NearestEdgeWinsAndTiesGoToTheEarlierCandidate) {
    const Feel feel;
    // A surface 10 mm wide puts every point of the middle strip in both side bands.
    EXPECT_EQ(Zones::classify(5, 40, 10, height, feel), Region::ofEdge(Edge::left));
    EXPECT_EQ(Zones::classify(6, 40, 10, height, feel), Region::ofEdge(Edge::right));
    EXPECT_EQ(Zones::classify(4, 40, 10, height, feel), Region::ofEdge(Edge::left));
}

TEST(Zones, ActiveRangeFollowsTheActiveAreaBetweenTheCornerBands) {
    Feel feel;
    // By default the left edge spans 12 to 75 - 12 = 63 and the bottom edge spans 12 to 120 - 12 =
    // 108, between the corner bands.
    auto range = Zones::activeRange(Edge::left, width, height, feel);
    EXPECT_DOUBLE_EQ(range.lower, 12);
    EXPECT_DOUBLE_EQ(range.upper, 63);
    range = Zones::activeRange(Edge::bottom, width, height, feel);
    EXPECT_DOUBLE_EQ(range.lower, 12);
    EXPECT_DOUBLE_EQ(range.upper, 108);

    // The fractions apply to the span 12 to 108 (96 long): the lower end is 12 + 0.5 × 96 = 60.
    // Both ends are inclusive, and a bottom-band point at x 30 is reported as outside the active
    // area.
    feel.activeAreas.set(Edge::bottom, {0.5, 1});
    range = Zones::activeRange(Edge::bottom, width, height, feel);
    EXPECT_DOUBLE_EQ(range.lower, 60);
    EXPECT_DOUBLE_EQ(range.upper, 108);
    EXPECT_EQ(Zones::classify(30, 3, width, height, feel), Region::outsideActiveArea());
    EXPECT_TRUE(Zones::isInsideActiveArea(Edge::bottom, 60, width, height, feel));
    EXPECT_TRUE(Zones::isInsideActiveArea(Edge::bottom, 108, width, height, feel));
    EXPECT_FALSE(Zones::isInsideActiveArea(Edge::bottom, 59.99, width, height, feel));

    // Reversed and out-of-range fractions are normalised before use.
    feel.activeAreas.set(Edge::top, {1.4, 0.25});
    range = Zones::activeRange(Edge::top, width, height, feel);
    EXPECT_DOUBLE_EQ(range.lower, 36);
    EXPECT_DOUBLE_EQ(range.upper, 108);
}

TEST(Zones, PointBeyondTheActivePartIsNotGivenToAnotherEdge) {
    Feel feel;
    // The span is 12 to 63 (51 long), so half of it ends at 12 + 25.5 = 37.5.
    feel.activeAreas.set(Edge::left, {0, 0.5}); // 12 ... 37.5
    // On a 10 mm wide surface the point is also in the right band, which is active there.
    EXPECT_EQ(Zones::classify(5, 50, 10, height, feel), Region::outsideActiveArea());
}

TEST(Zones, NarrowSurfaceHasASinglePointRange) {
    const Feel feel;
    // On a 20-wide surface, the span 12 to 8 would be reversed, so it collapses to the single
    // point 12.
    const auto range = Zones::activeRange(Edge::bottom, 20, height, feel);
    EXPECT_EQ(range.lower, 12);
    EXPECT_EQ(range.upper, 12);
}

TEST(Zones, ComponentsAndInwardFollowTheEdge) {
    struct Case {
        Edge edge;
        double dx, dy, along, across, inward;
    };
    // The left and right edges take along from dy and across from dx; top and bottom take along
    // from dx and across from dy. inward flips the sign for right and top, so it is positive
    // moving into the surface.
    const Case cases[] = {
        {Edge::left, 3, -2, -2, 3, 3},
        {Edge::right, -4, 1, 1, -4, 4},
        {Edge::bottom, 2, 5, 2, 5, 5},
        {Edge::top, 2, -5, 2, -5, 5},
    };
    for (const Case& c : cases) {
        const auto [along, across] = Zones::components(c.edge, c.dx, c.dy);
        EXPECT_EQ(along, c.along) << rawValue(c.edge);
        EXPECT_EQ(across, c.across) << rawValue(c.edge);
        EXPECT_EQ(Zones::inward(c.edge, across), c.inward) << rawValue(c.edge);
    }
    // alongPosition picks y for the side edges and x for the top and bottom.
    EXPECT_EQ(Zones::alongPosition(Edge::right, 1, 2), 2);
    EXPECT_EQ(Zones::alongPosition(Edge::top, 1, 2), 1);
}
