#include "Platform/Actions/ShortcutsCatalog.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

TEST(ShortcutsCatalog, SortsAlphabeticallyIgnoringCaseAndKeepsTheOrderOfEqualNames) {
    EXPECT_EQ(ShortcutsCatalog::sorted({"banana", "Apple", "cherry", "apricot"}),
              (std::vector<std::string>{"Apple", "apricot", "banana", "cherry"}));
    EXPECT_EQ(ShortcutsCatalog::sorted({"note", "Note", "NOTE", "a"}),
              (std::vector<std::string>{"a", "note", "Note", "NOTE"}));
    EXPECT_EQ(ShortcutsCatalog::sorted({"Back up", "back up"}), (std::vector<std::string>{"Back up", "back up"}));
}

} // namespace
} // namespace ferlune
