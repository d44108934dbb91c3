#include "GestureCore/General.h"
#include "Support/ReadJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ferlune {
namespace {

using nlohmann::json;

TEST(GeneralTest, EmptyObjectReadsAsDefaults) {
    General g = readJson<General>("{}");
    EXPECT_EQ(g, General{});
    EXPECT_FALSE(g.paused);
    EXPECT_TRUE(g.typingGuard);
    EXPECT_TRUE(g.ignoreWhileClickHeld);
    EXPECT_TRUE(g.pausedApps.empty());
    EXPECT_FALSE(g.modifierLayers);
    EXPECT_EQ(g.layerKey1, ModifierKey::command);
    EXPECT_EQ(g.layerKey2, ModifierKey::control);
    EXPECT_FALSE(g.clipboardHistory);
    EXPECT_TRUE(g.externalTrackpads);
    EXPECT_FALSE(g.tutorialDone);
    EXPECT_FALSE(g.appVolumePanel);
}

TEST(GeneralTest, NonObjectIsUnreadable) {
    EXPECT_FALSE(General::fromJson(json::parse("[]")));
    EXPECT_FALSE(General::fromJson(json::parse("null")));
}

TEST(GeneralTest, LayerKeysAreKeptApart) {
    struct Case {
        const char* json;
        ModifierKey key1;
        ModifierKey key2;
    };
    const Case cases[] = {
        {R"({"layerKey1": "control"})", ModifierKey::control, ModifierKey::command},
        {R"({"layerKey1": "option", "layerKey2": "option"})", ModifierKey::option, ModifierKey::control},
        {R"({"layerKey2": "command"})", ModifierKey::command, ModifierKey::control},
        {R"({"layerKey1": "Shift", "layerKey2": "shift"})", ModifierKey::command, ModifierKey::shift},
        {R"({"layerKey1": "function", "layerKey2": "shift"})", ModifierKey::function, ModifierKey::shift},
        {R"({"layerKey1": 2, "layerKey2": null})", ModifierKey::command, ModifierKey::control},
    };
    for (const Case& c : cases) {
        General g = readJson<General>(c.json);
        EXPECT_EQ(g.layerKey1, c.key1) << c.json;
        EXPECT_EQ(g.layerKey2, c.key2) << c.json;
    }
}

TEST(GeneralTest, FieldsOfTheWrongTypeTakeTheirDefaults) {
    General g = readJson<General>(R"({"typingGuard": null, "ignoreWhileClickHeld": "no", "paused": "yes",
                         "pausedApps": ["org.gnome.Totem", 4], "externalTrackpads": 0})");
    EXPECT_EQ(g, General{});
    EXPECT_TRUE(readJson<General>(R"({"pausedApps": null})").pausedApps.empty());
    EXPECT_EQ(readJson<General>(R"({"pausedApps": ["vlc", "mpv"]})").pausedApps,
              (std::vector<std::string>{"vlc", "mpv"}));
}

TEST(GeneralTest, OptionForFineStepsLooksOnlyAtTheKeys) {
    General g;
    EXPECT_TRUE(g.optionForFineSteps());
    g.layerKey2 = ModifierKey::option;
    g.modifierLayers = false;
    EXPECT_FALSE(g.optionForFineSteps());
    g.layerKey2 = ModifierKey::shift;
    g.layerKey1 = ModifierKey::option;
    EXPECT_FALSE(g.optionForFineSteps());
}

TEST(GeneralTest, WritesEveryKeyAndReadsBackEqual) {
    General g;
    g.paused = true;
    g.pausedApps = {"org.gnome.Terminal", "firefox"};
    g.modifierLayers = true;
    g.layerKey1 = ModifierKey::shift;
    g.layerKey2 = ModifierKey::function;
    g.tutorialDone = true;
    g.appVolumePanel = true;
    json out = g.toJson();
    EXPECT_EQ(out.size(), 11u);
    EXPECT_EQ(out["layerKey2"], "function");
    EXPECT_EQ(General::fromJson(out), g);
}

TEST(GeneralTest, ModifierSymbols) {
    EXPECT_EQ(symbol(ModifierKey::command), "⌘");
    EXPECT_EQ(symbol(ModifierKey::function), "fn");
}

} // namespace
} // namespace ferlune
