/*
 * Checks that Uuid::random writes canonical 36-character upper-case version-4 text that parses
 * back, and that Uuid::parse takes hex digits in either case but rejects any other length,
 * separator or wrapping.
 */
#include "GestureCore/Uuid.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

TEST(UuidTest, RandomIsVersion4WrittenUpperCase) {
    Uuid a = Uuid::random();
    std::string text = a.string();
    ASSERT_EQ(text.size(), 36u);
    // Index 14 holds the version digit; index 19 holds the variant digit, which must be 8, 9, A or
    // B.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
    for (char c : text) {
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << text;
    }
    EXPECT_EQ(Uuid::parse(text), a);
    // Two random values are expected to differ.
    EXPECT_NE(Uuid::random(), a);
}

TEST(UuidTest, ParseAcceptsEitherCaseAndRejectsOtherShapes) {
    auto lower = Uuid::parse("0b7c3a5e-1f2d-4c6b-9a8e-7d6c5b4a3f21");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->string(), "0B7C3A5E-1F2D-4C6B-9A8E-7D6C5B4A3F21");
    // In order: empty, no hyphens, one digit short, one digit long, an underscore in place of a
    // hyphen, a non-hex letter, and braces.
    for (const char* bad : {"", "0b7c3a5e1f2d4c6b9a8e7d6c5b4a3f21", "0b7c3a5e-1f2d-4c6b-9a8e-7d6c5b4a3f2",
                            "0b7c3a5e-1f2d-4c6b-9a8e-7d6c5b4a3f211", "0b7c3a5e-1f2d-4c6b-9a8e_7d6c5b4a3f21",
                            "0b7c3a5g-1f2d-4c6b-9a8e-7d6c5b4a3f21", "{0b7c3a5e-1f2d-4c6b-9a8e-7d6c5b4a3f2}"}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
}

} // namespace
} // namespace ferlune
