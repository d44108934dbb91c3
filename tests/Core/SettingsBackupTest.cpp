#include "Core/SettingsBackup.h"

#include "GestureCore/SettingsIO.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

TEST(SettingsBackupTest, CopyIsNamedWithTheTimeBesideTheSettingsFile) {
    EXPECT_EQ(SettingsBackup::path("/c/Ferlune/settings.json", 1700000000),
              std::filesystem::path("/c/Ferlune/settings.previous-1700000000.json"));
    EXPECT_EQ(SettingsBackup::path("/c/Ferlune/settings.json", 1700000000, 3),
              std::filesystem::path("/c/Ferlune/settings.previous-1700000000-3.json"));
}

TEST(SettingsBackupTest, CopiesWithinOneSecondNeverReplaceEachOther) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    Settings first;
    first.feel.edgeWidthMM = 10;
    Settings second;
    second.feel.edgeWidthMM = 12;
    auto now = [] { return std::time_t{1700000000}; };

    const auto a = SettingsBackup::save(first, file, now);
    const auto b = SettingsBackup::save(second, file, now);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(SettingsIO::decode(TempFolder::read(*a)), first);
    EXPECT_EQ(SettingsIO::decode(TempFolder::read(*b)), second);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the settings file itself is never written";
}

TEST(SettingsBackupTest, NoCopyWhereNoFileCanBeMade) {
    TempFolder folder;
    TempFolder::write(folder / "blocker", "a file where the folder should be");
    EXPECT_FALSE(SettingsBackup::save(Settings(), folder / "blocker" / "settings.json"));
}

} // namespace
} // namespace ferlune
