/*
 * Checks the built-in preset tables. Each name is found by its exact raw value. Each of the eleven
 * tables fills all eight slots with plain configs allowed for their slot, no two tables coincide,
 * and matchingBuiltIn maps every table back to its own preset. Individual tables, the default app
 * profiles and the custom symbol list are also spot-checked.
 */
#include "GestureCore/Presets.h"
#include "GestureCore/Settings.h"

#include <gtest/gtest.h>

#include <set>

namespace ferlune {
namespace {

TEST(PresetsTest, BuiltInFromRawValueIsExact) {
    EXPECT_EQ(fromRawValue<Presets::BuiltIn>("leftHanded"), Presets::BuiltIn::leftHanded);
    // Lookup is case-sensitive and exact, so "lefthanded", "Classic" and "" give nullopt.
    EXPECT_EQ(fromRawValue<Presets::BuiltIn>("lefthanded"), std::nullopt);
    EXPECT_EQ(fromRawValue<Presets::BuiltIn>("Classic"), std::nullopt);
    EXPECT_EQ(fromRawValue<Presets::BuiltIn>(""), std::nullopt);
    EXPECT_EQ(allCases<Presets::BuiltIn>().size(), 11u);
    EXPECT_EQ(Presets::symbol(Presets::BuiltIn::windows), "uiwindow.split.2x1");
}

TEST(PresetsTest, EveryTableIsCompleteDistinctAndAllowedForItsSlots) {
    std::set<std::string> seen;
    for (auto preset : allCases<Presets::BuiltIn>()) {
        const SlotMap& table = Presets::slots(preset);
        EXPECT_EQ(table.size(), 8u) << rawValue(preset);
        std::string signature;
        table.forEach([&](Slot slot, const ActionConfig& config) {
            // sanitize leaving the config unchanged means the table only assigns actions allowed
            // in that slot.
            EXPECT_EQ(Settings::sanitize(config, slot, false), config) << rawValue(preset) << " " << rawValue(slot);
            // Equality with a config built from the kind alone means no extra fields are set.
            EXPECT_EQ(config, ActionConfig(config.kind));
            // The signature joins the eight kind names in forEach order. Two tables with the same
            // kinds in the same slots would produce the same string and fail the insert below.
            signature += std::string(rawValue(config.kind)) + ",";
        });
        EXPECT_TRUE(seen.insert(signature).second) << rawValue(preset) << " repeats another table";
        // Since every table is distinct, matchingBuiltIn must return exactly this preset for its
        // own table.
        EXPECT_EQ(Presets::matchingBuiltIn(table), preset);
    }
}

TEST(PresetsTest, LeftHandedMirrorsClassic) {
    // leftHanded equals classic with four slots changed: volume on the left edge, brightness on
    // the right edge, mute top-left and nothing top-right.
    SlotMap mirrored = Presets::classic();
    mirrored.set(Slot::edgeLeft, ActionConfig(ActionKind::volume));
    mirrored.set(Slot::edgeRight, ActionConfig(ActionKind::brightness));
    mirrored.set(Slot::cornerTopLeft, ActionConfig(ActionKind::mute));
    mirrored.set(Slot::cornerTopRight, ActionConfig(ActionKind::none));
    EXPECT_EQ(mirrored, Presets::leftHanded());
}

TEST(PresetsTest, SpotChecksOfTables) {
    EXPECT_EQ(Presets::calls().get(Slot::cornerTopLeft), ActionConfig(ActionKind::micMute));
    EXPECT_EQ(Presets::desktops().get(Slot::cornerBottomRight), ActionConfig(ActionKind::launchpad));
    EXPECT_EQ(Presets::windows().get(Slot::cornerBottomLeft), ActionConfig(ActionKind::windowFill));
    EXPECT_EQ(Presets::presenting().get(Slot::edgeBottom), ActionConfig(ActionKind::videoScrub));
    EXPECT_EQ(Presets::night().get(Slot::cornerBottomRight), ActionConfig(ActionKind::lockScreen));
}

TEST(PresetsTest, MatchingBuiltInComparesEveryFieldAndCountsMissingAsNone) {
    SlotMap table = Presets::classic();
    EXPECT_EQ(Presets::matchingBuiltIn(table), Presets::BuiltIn::classic);
    table.erase(Slot::cornerTopLeft); // classic has none there
    // A missing slot is compared as none, so erasing a none slot still matches classic.
    EXPECT_EQ(Presets::matchingBuiltIn(table), Presets::BuiltIn::classic);
    // Changing only the second argument of one slot loses the match. An empty map matches nothing,
    // since no table is all none.
    table.set(Slot::edgeRight, ActionConfig(ActionKind::volume, true));
    EXPECT_EQ(Presets::matchingBuiltIn(table), std::nullopt);
    EXPECT_EQ(Presets::matchingBuiltIn(SlotMap{}), std::nullopt);
}

TEST(PresetsTest, DefaultProfilesAreElevenDisabledWithOneBottomOverride) {
    const auto& profiles = Presets::appProfiles();
    // Each profile is disabled, overrides only edgeBottom, and has a distinct id. A second call
    // returns an equal list.
    ASSERT_EQ(profiles.size(), 11u);
    std::set<std::string> ids;
    for (const AppProfile& p : profiles) {
        EXPECT_FALSE(p.enabled) << p.bundleID;
        EXPECT_EQ(p.overrides.size(), 1u) << p.bundleID;
        EXPECT_TRUE(p.overrides.contains(Slot::edgeBottom)) << p.bundleID;
        EXPECT_FALSE(p.bundleID.ends_with(".desktop"));
        ids.insert(p.id.string());
    }
    EXPECT_EQ(ids.size(), 11u);
    EXPECT_EQ(Presets::appProfiles(), profiles);
    EXPECT_EQ(profiles[0].bundleID, "firefox");
    EXPECT_EQ(profiles[7].name, "Videos");
    EXPECT_EQ(profiles[8].overrides.get(Slot::edgeBottom), ActionConfig(ActionKind::zoom));
    EXPECT_EQ(profiles[10].bundleID, "org.gnome.Terminal");
}

TEST(PresetsTest, CustomSymbolsStartWithTheDefault) {
    // Twelve symbols, with NamedPreset::defaultSymbol first.
    ASSERT_EQ(Presets::customSymbols().size(), 12u);
    EXPECT_EQ(Presets::customSymbols().front(), NamedPreset::defaultSymbol);
    EXPECT_EQ(Presets::customSymbols().back(), "leaf.fill");
}

} // namespace
} // namespace ferlune
