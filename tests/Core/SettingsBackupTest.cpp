/*
 * Tests how settings backups are named and kept. path puts the seconds value, plus a counter when
 * one is given, between the settings file's stem and its extension. save encodes the given
 * settings into a new copy beside the file, never replaces another copy made in the same second,
 * and never writes the settings file itself. It keeps only the five newest copies, ordered by the
 * time in their names, and leaves every other file alone.
 */
#include "Core/SettingsBackup.h"

#include "GestureCore/SettingsIO.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ferlune {
namespace {

TEST(SettingsBackupTest, CopyIsNamedWithTheTimeBesideTheSettingsFile) {
    // For example, settings.json at 1700000000 gives settings.previous-1700000000.json, and a
    // third argument of 3 adds "-3".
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
    // A fixed clock puts both saves in the same second, so the second save must take a new name.
    auto now = [] { return std::time_t{1700000000}; };

    const auto a = SettingsBackup::save(first, file, now);
    const auto b = SettingsBackup::save(second, file, now);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(SettingsIO::decode(TempFolder::read(*a)), first);
    EXPECT_EQ(SettingsIO::decode(TempFolder::read(*b)), second);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the settings file itself is never written";
}

TEST(SettingsBackupTest, OnlyTheNewestFiveAreKept) {
    TempFolder folder;
    const auto file = folder / "settings.json";
    TempFolder::write(file, "{}");
    // Files of other kinds and names that only look alike stay.
    const char* others[] = {"settings.corrupt-1.json",   "settings.previous-.json", "settings.previous-12x.json",
                            "settings.previous-5-.json", "other.previous-1.json",   "pinned-clips.json"};
    for (const char* name : others) {
        TempFolder::write(folder / name, "{}");
    }
    // Older than any made below, and one made later in the same second: the order is by the name's time.
    TempFolder::write(SettingsBackup::path(file, 999), "{}");
    TempFolder::write(SettingsBackup::path(file, 1700000003, 2), "{}");
    std::time_t seconds = 1700000000;
    // Five saves at 1700000000 to 1700000004 make seven copies together with the two written
    // above. Pruning drops the copy named 999 and the one at 1700000000, and keeps 1700000003-2
    // among its second's copies.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(SettingsBackup::save(Settings(), file, [&] { return seconds; }));
        ++seconds;
    }

    std::set<std::string> backups;
    std::set<std::string> rest;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        (name.starts_with("settings.previous-17") ? backups : rest).insert(name);
    }
    EXPECT_EQ(backups,
              (std::set<std::string>{"settings.previous-1700000001.json", "settings.previous-1700000002.json",
                                     "settings.previous-1700000003.json", "settings.previous-1700000003-2.json",
                                     "settings.previous-1700000004.json"}));
    std::set<std::string> expected(std::begin(others), std::end(others));
    expected.insert("settings.json");
    EXPECT_EQ(rest, expected);
}

TEST(SettingsBackupTest, NoCopyWhereNoFileCanBeMade) {
    TempFolder folder;
    // A regular file stands where the folder should be, so the folder cannot be made and save
    // returns no path.
    TempFolder::write(folder / "blocker", "a file where the folder should be");
    EXPECT_FALSE(SettingsBackup::save(Settings(), folder / "blocker" / "settings.json"));
}

} // namespace
} // namespace ferlune
