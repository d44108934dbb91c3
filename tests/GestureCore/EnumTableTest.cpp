#include "GestureCore/EnumTable.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ferlune {
namespace {

enum class Fruit : std::uint8_t { apple, pear, plum };

struct FruitRow {
    Fruit fruit;
    int weight;
};

// The compile-time check behind every case-keyed table: each of these tables would either read the wrong row or
// read past the end, and none of them may compile once it is a static_assert.
TEST(EnumTable, OnlyATableWithEveryCaseInOrderPasses) {
    struct Case {
        const char* what;
        bool holds;
    };
    const Case cases[] = {
        {"every case in order",
         holdsEveryCaseInOrder(std::array<FruitRow, 3>{{{Fruit::apple, 1}, {Fruit::pear, 2}, {Fruit::plum, 3}}},
                               &FruitRow::fruit)},
        {"two rows swapped",
         holdsEveryCaseInOrder(std::array<FruitRow, 3>{{{Fruit::apple, 1}, {Fruit::plum, 3}, {Fruit::pear, 2}}},
                               &FruitRow::fruit)},
        {"the last case without its row",
         holdsEveryCaseInOrder(std::array<FruitRow, 2>{{{Fruit::apple, 1}, {Fruit::pear, 2}}}, &FruitRow::fruit)},
        {"a case in the middle without its row",
         holdsEveryCaseInOrder(std::array<FruitRow, 2>{{{Fruit::apple, 1}, {Fruit::plum, 3}}}, &FruitRow::fruit)},
        {"a row for a value that is no case",
         holdsEveryCaseInOrder(
             std::array<FruitRow, 4>{
                 {{Fruit::apple, 1}, {Fruit::pear, 2}, {Fruit::plum, 3}, {static_cast<Fruit>(3), 4}}},
             &FruitRow::fruit)},
    };
    EXPECT_TRUE(cases[0].holds);
    for (std::size_t i = 1; i < std::size(cases); ++i) {
        EXPECT_FALSE(cases[i].holds) << cases[i].what;
    }
}

} // namespace

template <> struct EnumNames<Fruit> {
    static constexpr std::array<EnumRow<Fruit>, 3> rows{{
        {Fruit::apple, "apple"},
        {Fruit::pear, "Pear"},
        {Fruit::plum, "plum"},
    }};
};

namespace {

TEST(EnumTable, RawValuesComeFromTheRows) {
    EXPECT_EQ(caseCount<Fruit>(), 3u);
    EXPECT_EQ(rawValue(Fruit::pear), "Pear");
    EXPECT_EQ(fromRawValue<Fruit>("Pear"), Fruit::pear);
    EXPECT_EQ(fromRawValue<Fruit>("pear"), std::nullopt) << "raw values are matched exactly";
    EXPECT_EQ(allCases<Fruit>(), (std::array{Fruit::apple, Fruit::pear, Fruit::plum}));
}

} // namespace
} // namespace ferlune
