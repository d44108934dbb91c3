/*
 * Checks that LegacyMigration::run takes over the predecessor Nesk's settings file and INI
 * defaults into Ferlune's at most once, and never harms either side. Each test gets a fresh
 * temporary folder, the three paths under it and in-memory defaults, then calls run directly,
 * sometimes twice to see what a later launch does. The cases cover no predecessor, key conflicts,
 * an existing Ferlune file, FIFOs or a directory in place of files, an oversized defaults file and
 * a dangling link.
 */
#include "App/LegacyMigration.h"

#include "Core/UserDefaults.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ferlune {
namespace {

class LegacyMigrationTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Ferlune's settings file, then Nesk's settings and defaults file; none exists until a test
    // writes it.
    LegacyMigration::Paths paths{folder / "Ferlune" / "settings.json", folder / "Nesk" / "settings.json",
                                 folder / "Nesk" / "Nesk.conf"};
    MemoryUserDefaults defaults;
};

TEST_F(LegacyMigrationTest, NothingToTakeOverSetsTheFlagAndCreatesNothing) {
    LegacyMigration::run(paths, defaults);
    EXPECT_TRUE(defaults.boolValue("migratedFromNesk"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Ferlune"));
}

TEST_F(LegacyMigrationTest, DefaultsAreCopiedOnceWithoutOverwritingOwnKeys) {
    TempFolder::write(paths.neskDefaults, "[General]\nmicBadgeOrigin=5,6\nsettingsTab=calls\n");
    // Ferlune already owns this key, so Nesk's "5,6" must not replace it, while settingsTab,
    // absent here, is taken.
    defaults.setValue("micBadgeOrigin", QStringLiteral("100,200"));

    LegacyMigration::run(paths, defaults);
    EXPECT_EQ(defaults.stringValue("micBadgeOrigin"), QStringLiteral("100,200"));
    EXPECT_EQ(defaults.stringValue("settingsTab"), QStringLiteral("calls"));

    // Nesk's defaults changed after the first launch: the second copies nothing.
    TempFolder::write(paths.neskDefaults, "[General]\nsettingsTab=feel\nextra=1\n");
    // With the key gone, any copy on this second run would make settingsTab reappear as "feel", so
    // its absence shows nothing was read.
    defaults.remove("settingsTab");
    LegacyMigration::run(paths, defaults);
    EXPECT_FALSE(defaults.contains("settingsTab"));
    EXPECT_FALSE(defaults.contains("extra"));
}

TEST_F(LegacyMigrationTest, TheSettingsFileIsCopiedOnlyWhenFerluneHasNone) {
    TempFolder::write(paths.neskSettings, R"({"feel": {"doubleTapMS": 300}})");
    LegacyMigration::run(paths, defaults);
    EXPECT_EQ(TempFolder::read(paths.settings), R"({"feel": {"doubleTapMS": 300}})");
    EXPECT_TRUE(std::filesystem::exists(paths.neskSettings)) << "Nesk's file stays in place";

    // Ferlune's own file is never replaced, whatever the ages.
    TempFolder::write(paths.settings, "{}");
    TempFolder::write(paths.neskSettings, R"({"feel": {"doubleTapMS": 400}})");
    LegacyMigration::run(paths, defaults);
    EXPECT_EQ(TempFolder::read(paths.settings), "{}");

    // No temporary file is left beside it.
    int entries = 0;
    // Counts every entry in Ferlune's folder: only settings.json itself should be there.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(paths.settings.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(LegacyMigrationTest, OnlyRegularPredecessorFilesAreTakenAndAFifoReturnsAtOnce) {
    std::filesystem::create_directories(paths.neskSettings.parent_path());
    // With no writer, reading these would wait for ever.
    ASSERT_EQ(::mkfifo(paths.neskSettings.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(paths.neskDefaults.c_str(), 0600), 0);
    LegacyMigration::run(paths, defaults);
    EXPECT_FALSE(std::filesystem::exists(paths.settings));
    EXPECT_TRUE(defaults.boolValue("migratedFromNesk"));

    std::filesystem::remove(paths.neskSettings);
    // A directory now stands at the settings path: it is not a regular file either, so nothing is
    // copied.
    std::filesystem::create_directories(paths.neskSettings);
    LegacyMigration::run(paths, defaults);
    EXPECT_FALSE(std::filesystem::exists(paths.settings));
    EXPECT_TRUE(std::filesystem::is_fifo(paths.neskDefaults)) << "the predecessor's file is left where it is";
}

TEST_F(LegacyMigrationTest, AHugePredecessorDefaultsFileIsPassedOverAndLeftInPlace) {
    // Sparse, so that only reading it would cost: QSettings would read it whole.
    TempFolder::write(paths.neskDefaults, "[General]\nsettingsTab=calls\n");
    // Extends the file to 300 << 20 = 314,572,800 bytes with a hole, keeping the small INI text at
    // its start.
    std::filesystem::resize_file(paths.neskDefaults, std::uintmax_t{300} << 20);
    LegacyMigration::run(paths, defaults);
    EXPECT_FALSE(defaults.contains("settingsTab"));
    EXPECT_TRUE(defaults.boolValue("migratedFromNesk"));
    EXPECT_EQ(std::filesystem::file_size(paths.neskDefaults), std::uintmax_t{300} << 20);
}

TEST_F(LegacyMigrationTest, ADanglingLinkAtFerlunesFileCountsAsAFile) {
    TempFolder::write(paths.neskSettings, "{}");
    std::filesystem::create_directories(paths.settings.parent_path());
    // The link's target never exists, so exists() through it is false, yet run must treat it as
    // Ferlune's file and skip the copy.
    std::filesystem::create_symlink(folder / "nowhere.json", paths.settings);
    LegacyMigration::run(paths, defaults);
    EXPECT_FALSE(std::filesystem::exists(folder / "nowhere.json")) << "nothing is written through the link";
}

} // namespace
} // namespace ferlune
