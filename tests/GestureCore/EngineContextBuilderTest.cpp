#include "GestureCore/EngineContextBuilder.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

ActionConfig switcher(int targets) {
    return ActionConfig::appSwitcher(std::vector<std::string>(static_cast<std::size_t>(targets), "file:///a.desktop"));
}

EngineContextInputs surface(double width, double height) {
    EngineContextInputs in;
    in.width = width;
    in.height = height;
    return in;
}

TEST(EngineContextBuilderTest, DefaultSettingsGiveTheClassicContext) {
    Settings s;
    EngineContext c = buildEngineContext(s, surface(120, 75));
    EXPECT_EQ(c.width, 120);
    EXPECT_EQ(c.height, 75);
    EXPECT_EQ(c.feel, s.feel);
    EXPECT_FALSE(c.blocked);
    EXPECT_EQ(c.activeSlots, s.activeSlots(std::nullopt, Layer::base));
    EXPECT_FALSE(c.activeSlots.contains(Slot::cornerTopLeft));
    EXPECT_EQ(c.stepMM.get(Edge::left), s.feel.levelStepMM);
    EXPECT_EQ(c.stepMM.get(Edge::bottom), s.feel.discreteStepMM);
    EXPECT_TRUE(c.holdCorners.empty());
    EXPECT_TRUE(c.flickEdges.empty());
}

TEST(EngineContextBuilderTest, AppSwitcherWithFavouritesSharesTheSideBetweenTheCorners) {
    Settings s;
    s.feel.cornerSizeMM = 12;
    struct Case {
        Edge edge;
        int targets;
        double expected;
    };
    const Case cases[] = {
        {Edge::left, 4, (76.8 - 24) / 5}, // 10.56
        {Edge::left, 1, 25},              // 26.4 clamped
        {Edge::left, 20, 5},              // 2.51 clamped
        {Edge::top, 4, (124.8 - 24) / 5}, // top and bottom use the width
        {Edge::left, 0, 8},               // no favourites: the ordinary step
    };
    for (const Case& c : cases) {
        s.global.set(slotFor(c.edge), switcher(c.targets));
        EngineContext context = buildEngineContext(s, surface(124.8, 76.8));
        EXPECT_NEAR(*context.stepMM.get(c.edge), c.expected, 1e-9) << rawValue(c.edge) << " " << c.targets;
        s.global = Settings().global;
    }
}

TEST(EngineContextBuilderTest, WithoutKeyboardBacklightItsSlotsAreInactive) {
    Settings s;
    EngineContextInputs in = surface(120, 75);
    EXPECT_TRUE(buildEngineContext(s, in).activeSlots.contains(Slot::edgeTop));
    in.facilities.erase(DesktopFacility::keyboardLight);
    EXPECT_FALSE(buildEngineContext(s, in).activeSlots.contains(Slot::edgeTop));
    EXPECT_TRUE(buildEngineContext(s, in).activeSlots.contains(Slot::edgeLeft));
}

TEST(EngineContextBuilderTest, ApplicationLayerHoldsAndFlicks) {
    Settings s;
    s.general.modifierLayers = true;
    s.global.set(Slot::cornerTopLeft, ActionConfig(ActionKind::pushToTalk));
    s.flicks.set(Edge::right, ActionConfig(ActionKind::screenshot));
    AppProfile vlc{Uuid::random(), "vlc", "VLC", true, {}};
    vlc.overrides.set(Slot::edgeBottom, ActionConfig(ActionKind::videoScrub));
    vlc.overrides.set(Slot::cornerBottomRight, ActionConfig(ActionKind::pushToTalk));
    s.apps.insert(s.apps.begin(), vlc);

    EngineContextInputs in = surface(120, 75);
    in.bundleID = "vlc";
    in.layer = Layer::control;
    in.blocked = true;
    EngineContext c = buildEngineContext(s, in);
    EXPECT_TRUE(c.blocked);
    EXPECT_EQ(c.holdCorners, (EnumSet<Corner>{Corner::topLeft, Corner::bottomRight}));
    EXPECT_EQ(c.flickEdges, EnumSet<Edge>{Edge::right});
    EXPECT_EQ(c.stepMM.get(Edge::bottom), s.feel.discreteStepMM); // spaces in the control layer

    in.tutorialMode = true; // no application, base layer, no holds, no flicks
    EngineContext tutorial = buildEngineContext(s, in);
    EXPECT_TRUE(tutorial.holdCorners.empty());
    EXPECT_TRUE(tutorial.flickEdges.empty());
    EXPECT_EQ(tutorial.activeSlots, s.activeSlots(std::nullopt, Layer::base));
}

} // namespace
} // namespace ferlune
