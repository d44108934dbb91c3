/*
 * Tests how ActionConfig reads and writes JSON, when a configuration counts as active, its
 * equality and hashing, and how Settings::sanitize fits a configuration to a gesture slot. Reading
 * is lenient: an unknown, missing or non-string kind becomes none while the parameters are kept,
 * and wrongly typed parameters are dropped. Only a non-object is rejected outright, by fromJson.
 */
#include "GestureCore/ActionConfig.h"
#include "GestureCore/Settings.h"
#include "Support/ReadJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

namespace ferlune {
namespace {

using nlohmann::json;

TEST(ActionConfigTest, KindOnlyReadsWithDefaultsAndWritesKindAndInverted) {
    ActionConfig config = readJson<ActionConfig>(R"({"kind": "volume"})");
    EXPECT_EQ(config, ActionConfig(ActionKind::volume));
    EXPECT_TRUE(config.isActive());
    // Read from its kind alone, the configuration writes back inverted as false and leaves out
    // every unset parameter.
    EXPECT_EQ(config.toJson(), json::parse(R"({"kind": "volume", "inverted": false})"));
}

TEST(ActionConfigTest, EveryParameterRoundTrips) {
    json in = json::parse(R"({"kind": "customKey", "inverted": true, "shortcutName": "Backup", "target": "",
        "key": {"keyCode": 1, "modifiers": 262144, "display": "⌃S"}, "targets": ["file:///a.desktop", "b"]})");
    ActionConfig config = readJson<ActionConfig>(in.dump());
    EXPECT_TRUE(config.inverted);
    EXPECT_EQ(config.shortcutName, "Backup");
    EXPECT_EQ(config.target, "");
    ASSERT_TRUE(config.key);
    EXPECT_EQ(config.key->display, "⌃S");
    EXPECT_EQ(config.targets, (std::vector<std::string>{"file:///a.desktop", "b"}));
    EXPECT_EQ(config.toJson(), in);
}

TEST(ActionConfigTest, UnknownMissingOrWrongKindReadsAsNoneKeepingParameters) {
    for (const char* text : {R"({"kind": "warpDrive", "target": "x"})", R"({"target": "x"})",
                             R"({"kind": 3, "target": "x"})", R"({"kind": "Volume", "target": "x"})"}) {
        ActionConfig config = readJson<ActionConfig>(text);
        EXPECT_EQ(config.kind, ActionKind::none) << text;
        EXPECT_EQ(config.target, "x") << text;
        EXPECT_FALSE(config.isActive()) << text;
    }
}

TEST(ActionConfigTest, WronglyTypedParametersAreAbsent) {
    ActionConfig config =
        readJson<ActionConfig>(R"({"kind": "appSwitcher", "inverted": "yes", "shortcutName": 4, "target": null,
        "key": {"keyCode": 1, "modifiers": 0}, "targets": ["a", 2, "c"]})");
    // Every wrongly typed field is dropped whole. This includes a key without a display string and
    // a target list with one non-string entry, leaving a bare appSwitcher.
    EXPECT_EQ(config, ActionConfig(ActionKind::appSwitcher));
}

TEST(ActionConfigTest, NonObjectIsUnreadable) {
    for (const char* text : {"null", "\"volume\"", "[]", "3"}) {
        // fromJson yields nothing for null, strings, arrays and numbers.
        EXPECT_FALSE(ActionConfig::fromJson(json::parse(text))) << text;
    }
}

TEST(ActionConfigTest, IsActiveByKindAndParameter) {
    struct Case {
        ActionConfig config;
        bool active;
    };
    const KeyCombo key{1, 0, "S"};
    // Kinds that take a parameter are active only with a usable one: an empty shortcut name is
    // not, but a space is. An appSwitcher with an empty list is inactive, while a list holding one
    // empty string is active. none and asUsual are never active.
    const Case cases[] = {
        {ActionConfig(ActionKind::none), false},
        {ActionConfig(ActionKind::asUsual), false},
        {ActionConfig(ActionKind::shortcut), false},
        {ActionConfig::shortcut(""), false},
        {ActionConfig::shortcut(" "), true},
        {ActionConfig(ActionKind::openApp), false},
        {ActionConfig::openApp(""), false},
        {ActionConfig::openApp("file:///usr/share/applications/vlc.desktop"), true},
        {ActionConfig(ActionKind::customKey), false},
        {ActionConfig::customKey(key), true},
        {ActionConfig::appSwitcher(std::vector<std::string>{}), false},
        {ActionConfig::appSwitcher(std::vector<std::string>{""}), true},
        {ActionConfig(ActionKind::mute), true},
        {ActionConfig(ActionKind::tabs), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.config.isActive(), c.active) << c.config.toJson().dump();
    }
}

// A parameter the kind does not use still counts for equality and hashing, and an empty
// shortcutName differs from an unset one.
TEST(ActionConfigTest, EqualityAndHashCoverLeftoverParameters) {
    ActionConfig plain(ActionKind::tracks);
    ActionConfig leftover(ActionKind::tracks);
    leftover.target = "file:///x.desktop";
    ActionConfig emptyName(ActionKind::tracks);
    emptyName.shortcutName = "";
    EXPECT_NE(plain, leftover);
    EXPECT_NE(plain, emptyName);
    std::unordered_set<ActionConfig> set{plain, leftover, emptyName, ActionConfig(ActionKind::tracks)};
    // Four configurations go in, but the last equals plain, leaving three.
    EXPECT_EQ(set.size(), 3u);
}

TEST(ActionConfigTest, SanitizeFitsConfigurationToSlot) {
    ActionConfig invertedVolume(ActionKind::volume, true);
    invertedVolume.shortcutName = "left over";
    struct Case {
        ActionConfig in;
        Slot slot;
        bool inProfile;
        ActionConfig out;
    };
    // asUsual survives only inside a profile and otherwise becomes none. mute on edgeTop and tabs
    // on a corner become none. pushToTalk on a corner, and inverted volume with its leftover
    // shortcutName, are kept as given.
    const Case cases[] = {
        {ActionConfig::asUsual(), Slot::edgeLeft, false, ActionConfig::none()},
        {ActionConfig::asUsual(), Slot::edgeLeft, true, ActionConfig::asUsual()},
        {ActionConfig(ActionKind::mute), Slot::edgeTop, false, ActionConfig::none()},
        {ActionConfig(ActionKind::tabs, true), Slot::cornerTopLeft, true, ActionConfig::none()},
        {ActionConfig(ActionKind::pushToTalk), Slot::cornerTopRight, false, ActionConfig(ActionKind::pushToTalk)},
        {invertedVolume, Slot::edgeLeft, false, invertedVolume},
        {ActionConfig::none(), Slot::edgeBottom, false, ActionConfig::none()},
        {ActionConfig::none(), Slot::cornerBottomRight, true, ActionConfig::none()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Settings::sanitize(c.in, c.slot, c.inProfile), c.out)
            << c.in.toJson().dump() << " on " << rawValue(c.slot) << " inProfile " << c.inProfile;
    }
}

} // namespace
} // namespace ferlune
