/*
 * Tests the Settings model: its defaults, how action() resolves a slot through a modifier layer,
 * an app profile and the global map, the queries built on that resolution (activeSlots, stepMM,
 * usesAppVolume, flickEdges), migrate()'s normalisation, preset lookup, the call-preset overlay,
 * and lenient reading of JSON. fixture decodes a sample file with SettingsIO, and readJson reads
 * Settings straight from text. profile builds an AppProfile with a random Uuid whose name equals
 * its bundle id, with overrides set in the order given.
 */
#include "GestureCore/Settings.h"
#include "GestureCore/Presets.h"
#include "GestureCore/SettingsIO.h"
#include "Support/ReadJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <sstream>

namespace ferlune {
namespace {

using nlohmann::json;

Settings fixture(const std::string& name) {
    std::ifstream in(std::string(FERLUNE_TEST_DATA) + "/settings/" + name);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return SettingsIO::decode(bytes.str());
}

// Overrides start empty and are filled through SlotMap::set, so duplicate slots end up holding the
// last entry.
AppProfile profile(std::string bundleID, bool enabled, std::initializer_list<std::pair<Slot, ActionConfig>> entries) {
    AppProfile p{Uuid::random(), bundleID, bundleID, enabled, {}};
    for (const auto& [slot, config] : entries) {
        p.overrides.set(slot, config);
    }
    return p;
}

// Default settings must already be in migrated form: migrate() leaves them equal.
TEST(SettingsTest, DefaultsHoldClassicSlotsProfilesAndLayers) {
    Settings s;
    EXPECT_EQ(s.version, 1);
    EXPECT_EQ(s.global, Presets::classic());
    EXPECT_EQ(s.apps.size(), 11u);
    EXPECT_EQ(s.commandLayer.size(), 4u);
    EXPECT_EQ(s.commandLayer.get(Slot::edgeBottom), ActionConfig(ActionKind::tabs));
    EXPECT_EQ(s.commandLayer.get(Slot::edgeTop), ActionConfig::none());
    EXPECT_EQ(s.controlLayer.get(Slot::edgeBottom), ActionConfig(ActionKind::spaces));
    EXPECT_FALSE(s.controlLayer.contains(Slot::cornerTopLeft));
    EXPECT_TRUE(s.flicks.empty());
    EXPECT_TRUE(s.customPresets.empty());
    EXPECT_EQ(s, Settings());
    Settings migrated = s;
    migrated.migrate();
    EXPECT_EQ(migrated, s);
}

class ResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Layers are on here so that the layer cases below apply; LayersOffUseTheBaseAction turns
        // them off again.
        s.general.modifierLayers = true;
        // vlc has three profiles: a disabled one, then two enabled ones; only the first enabled
        // vlc profile should ever be consulted.
        s.apps = {
            profile("vlc", false, {{Slot::edgeBottom, ActionConfig(ActionKind::zoom)}}),
            profile("vlc", true, {{Slot::edgeTop, ActionConfig(ActionKind::tabs)}}),
            profile("vlc", true, {{Slot::edgeBottom, ActionConfig(ActionKind::videoScrub)}}),
            profile("firefox", true,
                    {{Slot::edgeBottom, ActionConfig(ActionKind::tabs)},
                     {Slot::cornerTopRight, ActionConfig::none()},
                     {Slot::edgeLeft, ActionConfig::asUsual()},
                     {Slot::cornerBottomRight, ActionConfig(ActionKind::shortcut)}}),
        };
        s.commandLayer.set(Slot::edgeRight, ActionConfig(ActionKind::appVolume));
        // A shortcut without a name counts as inactive.
        s.commandLayer.set(Slot::edgeTop, ActionConfig(ActionKind::shortcut)); // inactive: no name
        s.commandLayer.set(Slot::cornerTopRight, ActionConfig(ActionKind::lockScreen));
    }
    Settings s;
};

TEST_F(ResolutionTest, PrecedenceOfLayerProfileAndGlobal) {
    using enum ActionKind;
    struct Case {
        Slot slot;
        std::optional<std::string_view> bundle;
        Layer layer;
        ActionKind expected;
    };
    // The cases fix the order action() follows. An active layer entry on an edge wins. Layers skip
    // corners, and a none or inactive layer entry falls through to the first enabled profile. A
    // profile override of none switches the slot off, asUsual defers to the global map, and an
    // inactive override is still returned as it is. Bundle ids are compared case-sensitively.
    const Case cases[] = {
        {Slot::edgeBottom, std::nullopt, Layer::command, tabs},     // default command layer
        {Slot::edgeBottom, std::nullopt, Layer::control, spaces},   // default control layer
        {Slot::edgeRight, std::nullopt, Layer::command, appVolume}, // active layer entry
        {Slot::edgeLeft, std::nullopt, Layer::command, brightness}, // layer entry of none falls through
        {Slot::edgeTop, "vlc", Layer::command, tabs},               // inactive layer entry falls to the profile
        {Slot::cornerTopRight, std::nullopt, Layer::command, mute}, // corners ignore layers
        {Slot::edgeTop, "vlc", Layer::base, tabs},                  // disabled profile skipped, first enabled one
        {Slot::edgeBottom, "vlc", Layer::base, tracks},             // only the first enabled profile counts
        {Slot::edgeBottom, "firefox", Layer::base, tabs},
        {Slot::cornerTopRight, "firefox", Layer::base, none},        // override of none switches it off
        {Slot::edgeLeft, "firefox", Layer::base, brightness},        // asUsual keeps the global action
        {Slot::cornerBottomRight, "firefox", Layer::base, shortcut}, // inactive override returned unchanged
        {Slot::edgeBottom, "Firefox", Layer::base, tracks},          // bundle ids compare exactly
        {Slot::edgeBottom, std::nullopt, Layer::base, tracks},
    };
    for (const Case& c : cases) {
        // rawValue gives the plain form of the enum for the failure message.
        EXPECT_EQ(s.action(c.slot, c.bundle, c.layer).kind, c.expected)
            << rawValue(c.slot) << " " << c.bundle.value_or("-") << " " << rawValue(c.layer);
    }
}

TEST_F(ResolutionTest, LayersOffUseTheBaseAction) {
    s.general.modifierLayers = false;
    // With layers off, the command layer's tabs and appVolume are ignored and the global tracks
    // and volume come back.
    EXPECT_EQ(s.action(Slot::edgeBottom, std::nullopt, Layer::command).kind, ActionKind::tracks);
    EXPECT_EQ(s.action(Slot::edgeRight, std::nullopt, Layer::command).kind, ActionKind::volume);
}

TEST_F(ResolutionTest, MissingGlobalEntryResolvesToNone) {
    s.global.erase(Slot::cornerTopRight);
    // A slot missing from the global map resolves to none, not to a preset default.
    EXPECT_EQ(s.action(Slot::cornerTopRight, std::nullopt), ActionConfig::none());
}

TEST_F(ResolutionTest, ProfileIsTheFirstEnabledMatch) {
    EXPECT_FALSE(s.profile(std::nullopt));
    EXPECT_FALSE(s.profile("mpv"));
    auto found = s.profile("vlc");
    ASSERT_TRUE(found);
    // apps[1] is the first enabled vlc profile; the disabled apps[0] and the later apps[2] are
    // passed over.
    EXPECT_EQ(found->id, s.apps[1].id);
}

TEST_F(ResolutionTest, ActiveSlotsFollowTheResolvedActions) {
    EnumSet<Slot> expected{Slot::edgeLeft, Slot::edgeRight, Slot::edgeTop, Slot::edgeBottom, Slot::cornerBottomLeft};
    // For firefox, cornerTopRight is switched off by none and cornerBottomRight holds an inactive
    // shortcut, so neither slot is active.
    EXPECT_EQ(s.activeSlots("firefox", Layer::base), expected);
    expected.insert(Slot::cornerTopRight);
    expected.insert(Slot::cornerBottomRight);
    // Without a profile, both corners come back from the global map; layers do not apply to
    // corners.
    EXPECT_EQ(s.activeSlots(std::nullopt, Layer::control), expected);
}

TEST(SettingsTest, StepLengthByResolvedKind) {
    Settings s;
    s.feel.levelStepMM = 3;
    s.feel.discreteStepMM = 20;
    struct Case {
        ActionConfig config;
        double expected;
    };
    // appSwitcher and clipboard use 8.0 whatever the settings hold, the volume kinds use
    // levelStepMM (3), and every other kind, none included, uses discreteStepMM (20).
    const Case cases[] = {
        {ActionConfig(ActionKind::appSwitcher), 8.0},
        {ActionConfig::appSwitcher(std::vector<std::string>{"a"}), 8.0},
        {ActionConfig(ActionKind::clipboard), 8.0},
        {ActionConfig(ActionKind::volume), 3},
        {ActionConfig(ActionKind::appVolume), 3},
        {ActionConfig(ActionKind::tabs), 20},
        {ActionConfig::none(), 20},
    };
    for (const Case& c : cases) {
        s.global.set(Slot::edgeTop, c.config);
        EXPECT_EQ(s.stepMM(Edge::top, std::nullopt, Layer::base), c.expected) << c.config.toJson().dump();
    }
}

TEST(SettingsTest, UsesAppVolumeLooksEverywhere) {
    Settings s;
    // Default settings use appVolume nowhere.
    EXPECT_FALSE(s.usesAppVolume());
    Settings panel = s;
    panel.general.appVolumePanel = true;
    EXPECT_TRUE(panel.usesAppVolume());
    Settings disabledProfile = s;
    disabledProfile.apps.push_back(profile("mpv", false, {{Slot::edgeLeft, ActionConfig(ActionKind::appVolume)}}));
    // A disabled profile still counts, as does a layer entry on the next line, so the check covers
    // every table and not just the resolved actions.
    EXPECT_TRUE(disabledProfile.usesAppVolume());
    Settings layerOff = s;
    layerOff.controlLayer.set(Slot::edgeTop, ActionConfig(ActionKind::appVolume));
    EXPECT_TRUE(layerOff.usesAppVolume());
}

TEST(SettingsTest, FlickEdgesAreTheActiveFlicks) {
    Settings s;
    s.flicks.set(Edge::left, ActionConfig(ActionKind::screenshot));
    s.flicks.set(Edge::bottom, ActionConfig(ActionKind::openApp));
    s.flicks.set(Edge::top, ActionConfig::openApp("file:///x.desktop"));
    // openApp with no target is inactive and gives no flick edge; the openApp with a file target
    // and screenshot both do.
    EXPECT_EQ(s.flickEdges(), (EnumSet<Edge>{Edge::left, Edge::top}));
}

// Each change puts something out of bounds: an unknown version, gaps in the global map, kinds not
// allowed on a slot, asUsual in the global map, an empty command layer, a corner in a layer, an
// unusable flick, and an oversized edge width.
TEST(SettingsTest, MigrateNormalisesEveryTable) {
    Settings s;
    s.version = 7;
    s.global.erase(Slot::cornerTopLeft);
    s.global.erase(Slot::edgeTop);
    s.global.set(Slot::edgeLeft, ActionConfig(ActionKind::mute));
    s.global.set(Slot::edgeRight, ActionConfig::asUsual());
    s.apps = {profile("a", true,
                      {{Slot::edgeTop, ActionConfig::asUsual()}, {Slot::edgeLeft, ActionConfig(ActionKind::mute)}})};
    s.commandLayer = SlotMap{};
    s.controlLayer.set(Slot::cornerTopRight, ActionConfig(ActionKind::mute));
    s.controlLayer.set(Slot::edgeLeft, ActionConfig(ActionKind::pushToTalk, true));
    s.flicks.set(Edge::left, ActionConfig(ActionKind::pushToTalk));
    s.flicks.set(Edge::right, ActionConfig::none());
    s.flicks.set(Edge::top, ActionConfig::shortcut("x"));
    s.feel.edgeWidthMM = 100;

    s.migrate();
    EXPECT_EQ(s.version, 1);
    // The erased cornerTopLeft is filled from the classic preset, and the erased edgeTop becomes
    // keyboardLight.
    EXPECT_EQ(s.global.get(Slot::cornerTopLeft), Presets::classic().get(Slot::cornerTopLeft));
    EXPECT_EQ(s.global.get(Slot::edgeTop), ActionConfig(ActionKind::keyboardLight));
    // mute is not allowed on edgeLeft and becomes none; asUsual means nothing in the global map,
    // so it becomes none too.
    EXPECT_EQ(s.global.get(Slot::edgeLeft), ActionConfig::none());
    EXPECT_EQ(s.global.get(Slot::edgeRight), ActionConfig::none());
    // In a profile, asUsual is kept but mute on edgeLeft still becomes none, and both entries
    // remain.
    EXPECT_EQ(s.apps[0].overrides.get(Slot::edgeTop), ActionConfig::asUsual());
    EXPECT_EQ(s.apps[0].overrides.get(Slot::edgeLeft), ActionConfig::none());
    EXPECT_EQ(s.apps[0].overrides.size(), 2u);
    // The empty command layer is refilled with four entries, all none.
    EXPECT_EQ(s.commandLayer.size(), 4u);
    s.commandLayer.forEach([](Slot, const ActionConfig& config) { EXPECT_EQ(config, ActionConfig::none()); });
    EXPECT_FALSE(s.controlLayer.contains(Slot::cornerTopRight));
    EXPECT_EQ(s.controlLayer.get(Slot::edgeLeft), ActionConfig::none());
    // pushToTalk and none flicks are removed, which leaves only the top shortcut.
    EXPECT_EQ(s.flicks.size(), 1u);
    EXPECT_TRUE(s.flicks.contains(Edge::top));
    // 100 is clamped down to 16.
    EXPECT_EQ(s.feel.edgeWidthMM, 16);

    Settings again = s;
    again.migrate();
    // Running migrate() twice must change nothing further.
    EXPECT_EQ(again, s);
}

TEST(SettingsTest, PresetSlotsTriesBuiltInNamesFirstThenUpperCaseIds) {
    Settings s;
    NamedPreset custom;
    custom.name = "calls";
    custom.slots.set(Slot::edgeLeft, ActionConfig(ActionKind::zoom));
    s.customPresets.push_back(custom);
    // A built-in name is tried first, so "calls" returns the built-in preset even though a custom
    // preset has that name.
    EXPECT_EQ(s.presetSlots("calls"), Presets::calls());
    // A custom preset is found by its id string, written exactly as Uuid::string() gives it.
    EXPECT_EQ(s.presetSlots(custom.id.string()), custom.slots);
    std::string lower = custom.id.string();
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The lowercase form of the same id is not found, so the comparison is exact.
    EXPECT_EQ(s.presetSlots(lower), std::nullopt);
    EXPECT_EQ(s.presetSlots(Uuid::random().string()), std::nullopt);
}

TEST(SettingsTest, CallOverlayReplacesOnlyTheGlobalSlots) {
    Settings s = fixture("full.json");
    Settings overlaid = s.overlayingCallPreset();
    // Only the global map is replaced. The preset's pushToTalk on an edge, its asUsual, and slots
    // it lacks all become none, leaving eight entries.
    EXPECT_EQ(overlaid.global.get(Slot::edgeLeft), ActionConfig(ActionKind::brightness));
    EXPECT_EQ(overlaid.global.get(Slot::edgeBottom), ActionConfig::none()); // pushToTalk on an edge
    EXPECT_EQ(overlaid.global.get(Slot::edgeTop), ActionConfig::none());    // no entry
    EXPECT_EQ(overlaid.global.get(Slot::cornerTopLeft), ActionConfig(ActionKind::pushToTalk));
    EXPECT_EQ(overlaid.global.get(Slot::cornerTopRight), ActionConfig::none()); // asUsual
    EXPECT_EQ(overlaid.global.size(), 8u);
    Settings rest = overlaid;
    rest.global = s.global;
    // Putting the old global map back must give the original settings, so no other field was
    // touched.
    EXPECT_EQ(rest, s);
    EXPECT_EQ(overlaid.flicks, s.flicks); // the preset's own flicks are not used

    Settings deleted = s;
    deleted.customPresets.clear();
    // Once the chosen preset no longer exists, the overlay returns the settings unchanged.
    EXPECT_EQ(deleted.overlayingCallPreset(), deleted);
}

TEST(SettingsTest, ReadingKeepsWhatReadsAndDefaultsTheRest) {
    Settings s = fixture("damaged.json");
    EXPECT_EQ(s.version, 1);
    // Each entry in damaged.json is read as far as it goes: a kind not allowed on the slot, a
    // number in place of an action, a misspelt key, or asUsual in the global map.
    EXPECT_EQ(s.global.get(Slot::edgeLeft), ActionConfig::none());                     // mute not allowed
    EXPECT_EQ(s.global.get(Slot::edgeTop), Presets::classic().get(Slot::edgeTop));     // number dropped
    EXPECT_EQ(s.global.get(Slot::edgeRight), Presets::classic().get(Slot::edgeRight)); // misspelt key
    EXPECT_EQ(s.global.get(Slot::cornerTopRight), ActionConfig::none());               // asUsual
    // An unknown kind reads as none, which every slot allows, so its leftover parameter stays.
    ActionConfig noneWithLeftover;
    noneWithLeftover.target = "x";
    EXPECT_EQ(s.global.get(Slot::cornerBottomLeft), noneWithLeftover);
    ASSERT_EQ(s.apps.size(), 2u);
    EXPECT_EQ(s.apps[0].bundleID, "firefox");
    EXPECT_EQ(s.apps[0].overrides.get(Slot::edgeLeft), ActionConfig::none());
    EXPECT_EQ(s.apps[0].overrides.get(Slot::edgeTop), ActionConfig::asUsual());
    EXPECT_EQ(s.apps[1].bundleID, "vlc");
    EXPECT_EQ(s.apps[1].name, "vlc");
    EXPECT_FALSE(s.apps[1].enabled);
    // Feel values come back already clamped.
    EXPECT_EQ(s.feel, s.feel.clamped());
    EXPECT_EQ(s.feel.edgeWidthMM, 16);
    EXPECT_EQ(s.feel.cornerSizeMM, 16);
    EXPECT_EQ(s.feel.levelStepMM, 4);
    EXPECT_EQ(s.general.layerKey2, ModifierKey::command);
    EXPECT_TRUE(s.general.pausedApps.empty());
    ASSERT_EQ(s.customPresets.size(), 1u);
    EXPECT_EQ(s.customPresets[0].name, "Kept");
    EXPECT_EQ(s.commandLayer.size(), 4u);
    EXPECT_EQ(s.commandLayer.get(Slot::edgeBottom), ActionConfig::none());
    EXPECT_EQ(s.controlLayer, Settings::defaultControlLayer());
    EXPECT_EQ(s.call, CallSettings{});
    EXPECT_EQ(s.flicks.size(), 1u);
    EXPECT_EQ(s.flicks.get(Edge::left), ActionConfig(ActionKind::mute));
}

TEST(SettingsTest, AppsListDefaultsOnlyWhenNotAnArray) {
    // Only an actual array replaces the default app profiles; null, a string or an object leaves
    // the defaults in place.
    EXPECT_TRUE(readJson<Settings>(R"({"apps": []})").apps.empty());
    for (const char* text : {"{}", R"({"apps": null})", R"({"apps": "firefox"})", R"({"apps": {}})"}) {
        EXPECT_EQ(readJson<Settings>(text).apps, Presets::appProfiles()) << text;
    }
    // An entry without a bundleID is dropped, while its neighbours are kept in order.
    auto s = readJson<Settings>(R"({"apps": [{"bundleID": "a"}, {"name": "b"}, {"bundleID": "c"}]})");
    ASSERT_EQ(s.apps.size(), 2u);
    EXPECT_EQ(s.apps[0].bundleID, "a");
    EXPECT_EQ(s.apps[1].bundleID, "c");
}

TEST(SettingsTest, EmptyMapsAreNotReplacedByDefaults) {
    // An empty commandLayer object gives four none entries, not the default tabs at edgeBottom.
    // The empty global object still ends up equal to the classic preset, and the absent
    // controlLayer takes its default.
    Settings s = readJson<Settings>(R"({"global": {}, "commandLayer": {}, "flicks": {}})");
    EXPECT_EQ(s.global, Presets::classic());
    EXPECT_EQ(s.commandLayer.size(), 4u);
    EXPECT_EQ(s.commandLayer.get(Slot::edgeBottom), ActionConfig::none());
    EXPECT_EQ(s.controlLayer, Settings::defaultControlLayer());
}

TEST(SettingsTest, VersionIsOneAfterReading) {
    for (const char* text : {R"({"version": "1"})", R"({"version": 7})", R"({"version": -3})", "{}"}) {
        // Whatever the file says, including a string, 7, a negative number or nothing at all,
        // version reads as 1.
        EXPECT_EQ(readJson<Settings>(text).version, 1) << text;
    }
}

TEST(SettingsTest, WritesAllTenKeysAndReadsBackEqual) {
    Settings s = fixture("full.json");
    json out = s.toJson();
    // toJson writes exactly ten top-level keys, and both fromJson and a text round trip must
    // reproduce the settings and the JSON.
    EXPECT_EQ(out.size(), 10u);
    EXPECT_EQ(Settings::fromJson(out), s);
    EXPECT_EQ(readJson<Settings>(out.dump()).toJson(), out);
}

} // namespace
} // namespace ferlune
