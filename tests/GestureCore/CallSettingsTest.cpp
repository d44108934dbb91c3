#include "GestureCore/CallSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ferlune {
namespace {

using nlohmann::json;

TEST(CallSettingsTest, ReadsEachKeyOnItsOwn) {
    struct Case {
        const char* json;
        CallSettings expected;
    };
    const Case cases[] = {
        {"{}", CallSettings{}},
        {R"({"badge": "WhenMuted"})", CallSettings{}},
        {R"({"presetID": null})", CallSettings{}},
        {R"({"presetID": 5, "autoPreset": "true"})", CallSettings{}},
        {R"({"autoPreset": true, "presetID": "0b7c3a5e-nope", "muteOnStart": true, "badge": "inCalls"})",
         CallSettings{true, "0b7c3a5e-nope", true, MicBadgeMode::inCalls}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallSettings::fromJson(json::parse(c.json)), c.expected) << c.json;
    }
    EXPECT_FALSE(CallSettings::fromJson(json::parse("true")));
}

TEST(CallSettingsTest, WritesAllFourKeys) {
    CallSettings call{false, "media", true, MicBadgeMode::whenMuted};
    EXPECT_EQ(call.toJson(),
              json::parse(R"({"autoPreset": false, "presetID": "media", "muteOnStart": true, "badge": "whenMuted"})"));
}

} // namespace
} // namespace ferlune
