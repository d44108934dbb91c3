#include "GestureCore/AppProfile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ferlune {
namespace {

using nlohmann::json;

TEST(AppProfileTest, OnlyBundleIdGivesDefaults) {
    auto profile = AppProfile::fromJson(json::parse(R"({"bundleID": "vlc"})"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->bundleID, "vlc");
    EXPECT_EQ(profile->name, "vlc");
    EXPECT_FALSE(profile->enabled);
    EXPECT_TRUE(profile->overrides.empty());
}

TEST(AppProfileTest, MissingOrMalformedIdGetsANewOneOnEveryRead) {
    for (const char* text :
         {R"({"bundleID": "vlc"})", R"({"bundleID": "vlc", "id": "not-a-uuid"})", R"({"bundleID": "vlc", "id": 42})"}) {
        auto first = AppProfile::fromJson(json::parse(text));
        auto second = AppProfile::fromJson(json::parse(text));
        ASSERT_TRUE(first && second);
        EXPECT_NE(first->id, second->id) << text;
    }
}

TEST(AppProfileTest, WithoutBundleIdItIsUnreadable) {
    EXPECT_FALSE(AppProfile::fromJson(json::parse(R"({"name": "VLC"})")));
    EXPECT_FALSE(AppProfile::fromJson(json::parse(R"({"bundleID": 7})")));
    EXPECT_FALSE(AppProfile::fromJson(json::parse(R"("vlc")")));
}

TEST(AppProfileTest, BadOverrideEntriesAreDroppedOneByOne) {
    auto profile = AppProfile::fromJson(json::parse(R"({
        "bundleID": "vlc", "name": "", "enabled": true, "id": "0b7c3a5e-1f2d-4c6b-9a8e-7d6c5b4a3f21",
        "overrides": {"edgeBottom": {"kind": "videoScrub"}, "EdgeTop": {"kind": "zoom"}, "edge_left": {},
                      "edgeRight": 3, "cornerTopLeft": {"kind": "teleport"}}})"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->name, "");
    EXPECT_TRUE(profile->enabled);
    EXPECT_EQ(profile->id.string(), "0B7C3A5E-1F2D-4C6B-9A8E-7D6C5B4A3F21");
    EXPECT_EQ(profile->overrides.size(), 2u);
    EXPECT_EQ(profile->overrides.get(Slot::edgeBottom), ActionConfig(ActionKind::videoScrub));
    EXPECT_EQ(profile->overrides.get(Slot::cornerTopLeft), ActionConfig(ActionKind::none));
}

TEST(AppProfileTest, WritesAllFiveKeysAndReadsBackEqual) {
    AppProfile profile{Uuid::random(), "org.gnome.Evince", "Document Viewer", true, {}};
    profile.overrides.set(Slot::edgeBottom, ActionConfig(ActionKind::zoom, true));
    json out = profile.toJson();
    EXPECT_EQ(out.size(), 5u);
    EXPECT_EQ(out["id"], profile.id.string());
    EXPECT_EQ(AppProfile::fromJson(out), profile);
}

} // namespace
} // namespace ferlune
