#include "Core/UserDefaults.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace ferlune {
namespace {

// Both kinds of defaults keep the same promises; the file kind also keeps them across instances.
TEST(UserDefaultsTest, BothKindsStoreReadAndRemoveAlike) {
    TempFolder folder;
    MemoryUserDefaults memory;
    FileUserDefaults file(folder / "Ferlune" / "Ferlune.conf");
    for (UserDefaults* defaults : {static_cast<UserDefaults*>(&memory), static_cast<UserDefaults*>(&file)}) {
        EXPECT_FALSE(defaults->contains("settingsTab"));
        EXPECT_FALSE(defaults->stringValue("settingsTab"));
        EXPECT_TRUE(defaults->boolValue("migratedFromNesk", true)) << "the fallback of a missing key";

        defaults->setValue("settingsTab", QStringLiteral("calls"));
        defaults->setValue("migratedFromNesk", true);
        EXPECT_EQ(defaults->stringValue("settingsTab"), QStringLiteral("calls"));
        EXPECT_TRUE(defaults->boolValue("migratedFromNesk"));
        QStringList keys = defaults->keys();
        keys.sort();
        EXPECT_EQ(keys, (QStringList{"migratedFromNesk", "settingsTab"}));

        defaults->remove("settingsTab");
        EXPECT_FALSE(defaults->contains("settingsTab"));
    }
}

TEST(UserDefaultsTest, TheFileIsWrittenAtItsGivenPathAtOnce) {
    TempFolder folder;
    const auto path = folder / "config" / "Ferlune" / "Ferlune.conf";
    FileUserDefaults first(path);
    first.setValue("FLShotAllTabs", true);
    first.setValue("micBadgeOrigin", QStringLiteral("10,20"));
    ASSERT_TRUE(std::filesystem::exists(path)) << "written through, not at exit";

    const FileUserDefaults second(path);
    EXPECT_TRUE(second.boolValue("FLShotAllTabs"));
    EXPECT_EQ(second.stringValue("micBadgeOrigin"), QStringLiteral("10,20"));
}

} // namespace
} // namespace ferlune
