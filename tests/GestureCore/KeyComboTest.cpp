/*
 * Checks KeyCombo's JSON reading and writing. fromJson needs keyCode, modifiers and display, each
 * with the right type and in range, or it yields nothing. A combo read from valid JSON writes back
 * equal JSON.
 */
#include "GestureCore/KeyCombo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ferlune {
namespace {

using nlohmann::json;

TEST(KeyComboTest, ReadsAllThreeFieldsAndWritesThemBack) {
    // 1179648 is 1048576 + 131072, which must equal commandMask | shiftMask.
    json in = json::parse(R"({"keyCode": 36, "modifiers": 1179648, "display": "⌘⇧↩"})");
    auto combo = KeyCombo::fromJson(in);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->keyCode, 36);
    EXPECT_EQ(combo->modifiers, KeyCombo::commandMask | KeyCombo::shiftMask);
    EXPECT_EQ(combo->display, "⌘⇧↩");
    EXPECT_EQ(combo->toJson(), in);
}

TEST(KeyComboTest, RangeAndTypeChecksMakeTheCombinationUnreadable) {
    struct Case {
        const char* json;
        bool readable;
    };
    // keyCode takes 0 to 65535, and modifiers take any unsigned 64-bit value, so
    // 18446744073709551615 (2^64 - 1) is accepted. Negative values, fractions, 1e30 and numeric
    // strings are not. A missing field, a null display, or an array instead of an object also
    // makes the combo unreadable.
    const Case cases[] = {
        {R"({"keyCode": 0, "modifiers": 0, "display": ""})", true},
        {R"({"keyCode": 65535, "modifiers": 18446744073709551615, "display": "x"})", true},
        {R"({"keyCode": 12.0, "modifiers": 1048576.0, "display": "Q"})", true},
        {R"({"keyCode": 65536, "modifiers": 0, "display": "x"})", false},
        {R"({"keyCode": -1, "modifiers": 0, "display": "x"})", false},
        {R"({"keyCode": 12.5, "modifiers": 0, "display": "x"})", false},
        {R"({"keyCode": 12, "modifiers": -1, "display": "x"})", false},
        {R"({"keyCode": 12, "modifiers": 0.5, "display": "x"})", false},
        {R"({"keyCode": 12, "modifiers": 1e30, "display": "x"})", false},
        {R"({"keyCode": "12", "modifiers": 0, "display": "x"})", false},
        {R"({"keyCode": 12, "modifiers": 0})", false},
        {R"({"keyCode": 12, "display": "x"})", false},
        {R"({"modifiers": 0, "display": "x"})", false},
        {R"({"keyCode": 12, "modifiers": 0, "display": null})", false},
        {R"([12, 0, "x"])", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCombo::fromJson(json::parse(c.json)).has_value(), c.readable) << c.json;
    }
}

TEST(KeyComboTest, WholeNumberWrittenWithFractionReadsAsThatNumber) {
    // An integral double such as 12.0 is converted to its integer value, not rejected. 1048576.0
    // reads as exactly commandMask.
    auto combo = KeyCombo::fromJson(json::parse(R"({"keyCode": 12.0, "modifiers": 1048576.0, "display": "Q"})"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->keyCode, 12);
    EXPECT_EQ(combo->modifiers, KeyCombo::commandMask);
}

} // namespace
} // namespace ferlune
