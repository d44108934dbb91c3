#include "GestureCore/Feel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ferlune;
using nlohmann::json;

TEST(Feel, ReadsEachKeyOnItsOwn) {
    auto feel = Feel::fromJson(json{{"edgeWidthMM", 10}});
    ASSERT_TRUE(feel);
    Feel expected;
    expected.edgeWidthMM = 10;
    EXPECT_EQ(*feel, expected);

    auto mixed = Feel::fromJson(json{{"haptics", "buzz"}, {"doubleTapMS", "400"}, {"levelStepMM", 5.5}});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->haptics, HapticLevel::medium);
    EXPECT_EQ(mixed->doubleTapMS, 350);
    EXPECT_EQ(mixed->levelStepMM, 5.5);
}

TEST(Feel, NonObjectDoesNotRead) {
    EXPECT_FALSE(Feel::fromJson(json::array()));
    EXPECT_FALSE(Feel::fromJson(json(3)));
}

TEST(Feel, ActiveAreasKeepOnlyReadableEdgeEntries) {
    auto feel = Feel::fromJson(json::parse(R"({"activeAreas": {
        "left": {"start": 0.2, "end": 0.8}, "sideways": {"start": 0, "end": 1}, "top": {"start": 0.1},
        "Bottom": {"start": 0, "end": 1}}})"));
    ASSERT_TRUE(feel);
    EXPECT_EQ(feel->activeAreas.size(), 1u);
    EXPECT_EQ(feel->activeArea(Edge::left), (ActiveArea{0.2, 0.8}));
}

TEST(Feel, ClampedBringsEveryNumberIntoRange) {
    struct Case {
        Feel in;
        double edge, corner, level, tap, palm;
    };
    auto make = [](double edge, double corner, double level, double tap, double palm) {
        Feel f;
        f.edgeWidthMM = edge;
        f.cornerSizeMM = corner;
        f.levelStepMM = level;
        f.doubleTapMS = tap;
        f.palmThreshold = palm;
        return f;
    };
    const Case cases[] = {
        {make(20, 5, 4, 350, 22), 16, 16, 4, 350, 22},
        {make(6, 30, 4, 350, 22), 6, 20, 4, 350, 22},
        {make(8, 12, 1, 1000, 5), 8, 12, 2, 600, 10},
    };
    for (const auto& c : cases) {
        Feel out = c.in.clamped();
        EXPECT_EQ(out.edgeWidthMM, c.edge);
        EXPECT_EQ(out.cornerSizeMM, c.corner);
        EXPECT_EQ(out.levelStepMM, c.level);
        EXPECT_EQ(out.doubleTapMS, c.tap);
        EXPECT_EQ(out.palmThreshold, c.palm);
    }
}

TEST(Feel, ActiveAreaIsNormalised) {
    Feel feel;
    EXPECT_EQ(feel.activeArea(Edge::top), (ActiveArea{0, 1}));
    feel.activeAreas.set(Edge::top, {0.9, 0.3});
    EXPECT_EQ(feel.activeArea(Edge::top), (ActiveArea{0.3, 0.9}));
    feel.activeAreas.set(Edge::top, {-0.5, 1.7});
    EXPECT_EQ(feel.activeArea(Edge::top), (ActiveArea{0, 1}));
}

TEST(Feel, ReadValuesStayUnclampedAndWriteRoundTrips) {
    Feel outOfRange;
    outOfRange.edgeWidthMM = 40;
    auto read = Feel::fromJson(outOfRange.toJson());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, outOfRange);
    EXPECT_NE(*read, Feel());

    Feel withArea;
    withArea.activeAreas.set(Edge::bottom, {0.5, 1});
    json written = withArea.toJson();
    EXPECT_EQ(written.size(), 10u);
    EXPECT_EQ(written["activeAreas"], json::parse(R"({"bottom": {"start": 0.5, "end": 1.0}})"));
    EXPECT_EQ(written["haptics"], "medium");
}
