/*
 * Checks NamedPreset's JSON reading and writing, its comparison against a slot map, and capture
 * from Settings. fromJson needs a string name. symbol falls back to defaultSymbol and slots to
 * empty. commandLayer, controlLayer and flicks stay unset when absent and set, possibly empty,
 * when present. toJson keeps that distinction, so a written preset reads back equal.
 */
#include "GestureCore/NamedPreset.h"
#include "GestureCore/Settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ferlune {
namespace {

using nlohmann::json;

TEST(NamedPresetTest, ReadsWithDefaultsAndKeepsAbsentPartsAbsent) {
    auto preset = NamedPreset::fromJson(json::parse(R"({"name": "Work"})"));
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->symbol, NamedPreset::defaultSymbol);
    EXPECT_TRUE(preset->slots.empty());
    EXPECT_FALSE(preset->commandLayer);
    EXPECT_FALSE(preset->controlLayer);
    EXPECT_FALSE(preset->flicks);
    json out = preset->toJson();
    // Unset parts are left out entirely rather than written as empty objects, which lets them read
    // back as unset.
    EXPECT_FALSE(out.contains("commandLayer"));
    EXPECT_FALSE(out.contains("flicks"));
    EXPECT_EQ(NamedPreset::fromJson(out), preset);
}

TEST(NamedPresetTest, PresentEmptyPartsStayPresent) {
    auto preset = NamedPreset::fromJson(
        json::parse(R"({"name": "Work", "commandLayer": {}, "controlLayer": {"nope": {}}, "flicks": {}})"));
    ASSERT_TRUE(preset);
    ASSERT_TRUE(preset->commandLayer && preset->controlLayer && preset->flicks);
    EXPECT_TRUE(preset->commandLayer->empty());
    EXPECT_TRUE(preset->controlLayer->empty());
    json out = preset->toJson();
    EXPECT_EQ(out["commandLayer"], json::object());
    EXPECT_EQ(out["flicks"], json::object());
}

TEST(NamedPresetTest, FlicksAcceptOnlyEdgeNames) {
    // Only "left" is an edge name. "edgeLeft" is a slot name and "Top" has the wrong case, so both
    // are dropped from flicks.
    auto preset = NamedPreset::fromJson(json::parse(
        R"({"name": "F", "flicks": {"left": {"kind": "mute"}, "edgeLeft": {"kind": "mute"}, "Top": {"kind": "mute"}},
            "commandLayer": {"cornerTopLeft": {"kind": "mute"}, "edgeTop": {"kind": "zoom"}}})"));
    ASSERT_TRUE(preset && preset->flicks && preset->commandLayer);
    EXPECT_EQ(preset->flicks->size(), 1u);
    EXPECT_TRUE(preset->flicks->contains(Edge::left));
    // Layers accept all eight slot names when read; only their edges are used later.
    EXPECT_EQ(preset->commandLayer->size(), 2u);
}

TEST(NamedPresetTest, WithoutAStringNameItIsUnreadable) {
    EXPECT_FALSE(NamedPreset::fromJson(json::parse(R"({"symbol": "heart.fill"})")));
    EXPECT_FALSE(NamedPreset::fromJson(json::parse(R"({"name": null})")));
}

TEST(NamedPresetTest, MatchesComparesAllEightSlotsFully) {
    NamedPreset preset;
    preset.name = "P";
    // A slot holding none counts the same as an unset slot, so this preset still matches an empty
    // map.
    preset.slots.set(Slot::cornerTopLeft, ActionConfig::none());
    EXPECT_TRUE(preset.matches(SlotMap{}));

    preset.slots.set(Slot::edgeLeft, ActionConfig(ActionKind::volume));
    SlotMap map;
    // A config differing only in the second constructor argument fails to match. A leftover
    // shortcutName fails too, because every field is compared.
    map.set(Slot::edgeLeft, ActionConfig(ActionKind::volume, true));
    EXPECT_FALSE(preset.matches(map));
    ActionConfig withLeftover(ActionKind::volume);
    withLeftover.shortcutName = "x";
    map.set(Slot::edgeLeft, withLeftover);
    EXPECT_FALSE(preset.matches(map));
    map.set(Slot::edgeLeft, ActionConfig(ActionKind::volume));
    EXPECT_TRUE(preset.matches(map));
}

TEST(NamedPresetTest, CaptureCopiesSlotsLayersAndFlicks) {
    Settings settings;
    // With default settings, flicks comes out present but empty. Each capture gets a new id, as
    // the final check shows.
    NamedPreset preset = NamedPreset::capture("Mine", "heart.fill", settings);
    EXPECT_EQ(preset.name, "Mine");
    EXPECT_EQ(preset.symbol, "heart.fill");
    EXPECT_EQ(preset.slots, settings.global);
    EXPECT_EQ(preset.commandLayer, settings.commandLayer);
    EXPECT_EQ(preset.controlLayer, settings.controlLayer);
    ASSERT_TRUE(preset.flicks);
    EXPECT_TRUE(preset.flicks->empty());
    EXPECT_NE(NamedPreset::capture("Mine", "heart.fill", settings).id, preset.id);
}

} // namespace
} // namespace ferlune
