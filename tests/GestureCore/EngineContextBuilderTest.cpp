#include "GestureCore/EngineContextBuilder.h"

#include <gtest/gtest.h>

#include <string>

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

// Among many profiles, every slot of the context comes from the one the front application uses: the first enabled
// match, never a disabled one before it nor an enabled one after it; an application without one has the globals.
TEST(EngineContextBuilderTest, EverySlotComesFromTheFirstEnabledProfileAmongMany) {
    Settings s;
    s.apps.clear();
    for (int i = 0; i < 500; ++i) {
        s.apps.push_back(AppProfile{Uuid::random(), "app" + std::to_string(i), "App", true, {}});
    }
    const auto profile = [](bool enabled, ActionKind bottom, ActionKind corner) {
        AppProfile made{Uuid::random(), "player", "Player", enabled, {}};
        made.overrides.set(Slot::edgeBottom, ActionConfig(bottom));
        made.overrides.set(Slot::cornerBottomRight, ActionConfig(corner));
        made.overrides.set(Slot::cornerTopRight, ActionConfig::none());
        return made;
    };
    s.apps.push_back(profile(false, ActionKind::tabs, ActionKind::lockScreen));
    s.apps.push_back(profile(true, ActionKind::volume, ActionKind::pushToTalk));
    s.apps.push_back(profile(true, ActionKind::tabs, ActionKind::lockScreen));

    EngineContextInputs in = surface(120, 75);
    in.bundleID = "player";
    const EngineContext c = buildEngineContext(s, in);
    EXPECT_EQ(c.stepMM.get(Edge::bottom), s.feel.levelStepMM) << "the enabled profile's volume";
    EXPECT_EQ(c.holdCorners, EnumSet<Corner>{Corner::bottomRight});
    EXPECT_FALSE(c.activeSlots.contains(Slot::cornerTopRight)) << "the profile turns the corner off";
    EXPECT_EQ(c.activeSlots, s.activeSlots("player", Layer::base));

    in.bundleID = "stranger";
    const EngineContext global = buildEngineContext(s, in);
    EXPECT_EQ(global.activeSlots, s.activeSlots(std::nullopt, Layer::base));
    EXPECT_EQ(global.stepMM.get(Edge::bottom), s.stepMM(Edge::bottom, std::nullopt, Layer::base));
    EXPECT_TRUE(global.holdCorners.empty());
    EXPECT_TRUE(global.activeSlots.contains(Slot::cornerTopRight));
}

} // namespace
} // namespace ferlune
