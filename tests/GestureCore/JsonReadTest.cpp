/*
 * Checks the json reading helpers. wholeNumber gives a value only for an integral number inside
 * [lo, hi]. member, number and string treat a non-object or a member of the wrong JSON type as
 * missing. stringList gives a list only when the input is an array made entirely of strings.
 */
#include "GestureCore/JsonRead.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

using namespace ferlune;
using Json = nlohmann::json;

TEST(JsonRead, WholeNumberAcceptsOnlyIntegralValuesInRange) {
    constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
    struct Case {
        Json value;
        std::int64_t lo, hi;
        std::optional<std::int64_t> expected;
    };
    // 12.0 is accepted because it is integral, and the range is inclusive at lo: -2^63 equals
    // int64 min, so it comes back as that value. The uint64 max sits above every int64, so it is
    // rejected.
    const Case cases[] = {
        {Json(12), 0, 65535, 12},
        {Json(12.0), 0, 65535, 12},
        {Json(12.5), 0, 65535, std::nullopt},
        {Json(65536), 0, 65535, std::nullopt},
        {Json(-1), 0, 65535, std::nullopt},
        {Json("12"), 0, 65535, std::nullopt},
        {Json(nullptr), 0, 65535, std::nullopt},
        {Json(std::numeric_limits<std::uint64_t>::max()), 0, max64, std::nullopt},
        // 2^63 as a double: above every int64, even though double(max64) rounds up to it.
        {Json(9223372036854775808.0), 0, max64, std::nullopt},
        {Json(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min(), 0,
         std::numeric_limits<std::int64_t>::min()},
        {Json(std::numeric_limits<double>::infinity()), 0, max64, std::nullopt},
    };
    for (const auto& c : cases) {
        // Streaming the dump names the failing case in the output.
        EXPECT_EQ(json::wholeNumber(&c.value, c.lo, c.hi), c.expected) << c.value.dump();
    }
}

TEST(JsonRead, MembersOfNonObjectsAreMissing) {
    Json array = Json::array({1, 2});
    // An array has no members, even for a key that looks like an index.
    EXPECT_EQ(json::member(array, "0"), nullptr);
    // A present member of the wrong type counts as missing: a boolean is not a number, and the
    // integer 3 reads as the double 3.0 but not as a string.
    EXPECT_FALSE(json::number(Json{{"a", true}}, "a"));
    EXPECT_EQ(json::number(Json{{"a", 3}}, "a"), 3.0);
    EXPECT_FALSE(json::string(Json{{"a", 3}}, "a"));
}

TEST(JsonRead, StringListIsReadWholeOrNotAtAll) {
    const Json strings = Json::parse(R"(["a", "", "b"])");
    // Empty strings are kept as ordinary elements.
    EXPECT_EQ(json::stringList(&strings), (std::vector<std::string>{"a", "", "b"}));
    const Json empty = Json::array();
    EXPECT_EQ(json::stringList(&empty), std::vector<std::string>{});
    // One non-string element, a bare string, an object with index-like keys, or null each yields
    // nullopt rather than a partial list.
    for (const char* text : {R"(["a", 1])", R"(["a", null])", R"("a")", R"({"0": "a"})", "null"}) {
        const Json value = Json::parse(text);
        EXPECT_EQ(json::stringList(&value), std::nullopt) << text;
    }
    EXPECT_EQ(json::stringList(nullptr), std::nullopt);
}
