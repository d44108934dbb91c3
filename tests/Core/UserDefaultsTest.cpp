/*
 * Tests the UserDefaults interface through its in-memory and file-backed kinds. Both store, read,
 * list and remove keys, and return the given fallback for missing keys. The file kind writes
 * through on each change by default. After writeAfterBursts, it writes once when changes stop for
 * burstSeconds, and whatever is still pending is written when it is destroyed. A file at the path
 * that QSettings must not read is moved aside under a "Ferlune.corrupt-" name, keeping its
 * extension, before the defaults start empty. Hand-edited content with comments, blank lines and
 * CRLF endings still reads back.
 */
#include "Core/UserDefaults.h"

#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Defaults/DefaultsFile.h"
#include "Support/TempFolder.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <vector>

namespace ferlune {
namespace {

// Both kinds of defaults keep the same promises; the file kind also keeps them across instances.
TEST(UserDefaultsTest, BothKindsStoreReadAndRemoveAlike) {
    TempFolder folder;
    MemoryUserDefaults memory;
    FileUserDefaults file(folder / "Ferlune" / "Ferlune.conf");
    // The same assertions run through the base pointer on both kinds, so any difference in
    // behaviour fails here.
    for (UserDefaults* defaults : {static_cast<UserDefaults*>(&memory), static_cast<UserDefaults*>(&file)}) {
        EXPECT_FALSE(defaults->contains("settingsTab"));
        EXPECT_FALSE(defaults->stringValue("settingsTab"));
        // The key is missing, so the given fallback of true is returned.
        EXPECT_TRUE(defaults->boolValue("migratedFromNesk", true)) << "the fallback of a missing key";

        defaults->setValue("settingsTab", QStringLiteral("calls"));
        defaults->setValue("migratedFromNesk", true);
        EXPECT_EQ(defaults->stringValue("settingsTab"), QStringLiteral("calls"));
        EXPECT_TRUE(defaults->boolValue("migratedFromNesk"));
        QStringList keys = defaults->keys();
        // The order of keys() is not promised, so the list is sorted before comparing.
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
    // Without a scheduler, setValue reaches disk before returning, and a second instance on the
    // same path sees both values.
    ASSERT_TRUE(std::filesystem::exists(path)) << "written through, not at exit";

    const FileUserDefaults second(path);
    EXPECT_TRUE(second.boolValue("FLShotAllTabs"));
    EXPECT_EQ(second.stringValue("micBadgeOrigin"), QStringLiteral("10,20"));
}

TEST(UserDefaultsTest, ABurstOfChangesIsWrittenOnceAfterItsLast) {
    TempFolder folder;
    const auto path = folder / "Ferlune.conf";
    ManualScheduler main{100};
    {
        FileUserDefaults defaults(path);
        defaults.writeAfterBursts(&main);
        // A window dragged: a position at every step.
        for (int step = 0; step < 10; ++step) {
            defaults.setValue("micBadgeOrigin", QStringLiteral("%1,20").arg(step));
            main.advance(FileUserDefaults::burstSeconds / 4);
        }
        EXPECT_EQ(defaults.writes(), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
        // A full burst of quiet produces exactly one write, and it holds the last value, "9,20".
        main.advance(FileUserDefaults::burstSeconds);
        EXPECT_EQ(defaults.writes(), 1);
        EXPECT_EQ(FileUserDefaults(path).stringValue("micBadgeOrigin"), QStringLiteral("9,20"));

        defaults.setValue("settingsTab", QStringLiteral("calls"));
        // A new change after the write is only pending.
        EXPECT_EQ(defaults.writes(), 1);
    }
    // Destroying the defaults flushed the pending change and left nothing scheduled on the main
    // queue.
    EXPECT_EQ(FileUserDefaults(path).stringValue("settingsTab"), QStringLiteral("calls")) << "pending at exit";
    EXPECT_EQ(main.pendingCount(), 0u);
}

TEST(UserDefaultsTest, AFileQSettingsMustNotOpenIsMovedAsideAndTheDefaultsStartAfresh) {
    TempFolder folder;
    const auto path = folder / "Ferlune" / "Ferlune.conf";
    struct Case {
        const char* what;
        std::function<void()> make;
        // Whether the entry moved aside should still be a FIFO. Only the first case leaves one.
        bool fifo;
    };
    const Case cases[] = {
        {"a FIFO, which would stop the start for good",
         [&] {
             std::filesystem::create_directories(path.parent_path());
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         true},
        {"a huge file, which QSettings would read whole",
         [&] {
             TempFolder::write(path, "[General]\nsettingsTab=calls\n");
             // 84 << 20 bytes is 84 MiB, with the readable section at the start.
             std::filesystem::resize_file(path, std::uintmax_t{84} << 20);
         },
         false},
        {"binary garbage, which QSettings would take in as junk keys and write back",
         [&] {
             static constexpr char bytes[] = "\x7f"
                                             "ELF\x02\x01\x01\0\0=\xff\xfe\n[General]\nsettingsTab=calls\n";
             // The length is passed explicitly so the embedded \0 bytes are written too.
             // Subtracting one drops only the literal's terminator.
             TempFolder::write(path, std::string(bytes, sizeof bytes - 1));
         },
         false},
        {"text that is no settings file",
         [&] { TempFolder::write(path, "[General]\nsettingsTab=calls\nDear diary, today I\n"); }, false},
    };
    for (const Case& c : cases) {
        // The folder is cleared before each case so that exactly one moved-aside entry is
        // expected.
        std::filesystem::remove_all(path.parent_path());
        c.make();
        {
            FileUserDefaults defaults(path);
            // The readable settingsTab line inside the bad file must not be taken in.
            EXPECT_FALSE(defaults.contains("settingsTab")) << c.what;
            defaults.setValue("settingsTab", QStringLiteral("feel"));
        }
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
            if (entry.path().filename().string().starts_with("Ferlune.corrupt-")) {
                aside.push_back(entry.path());
            }
        }
        // Exactly one file was moved aside, and it keeps the ".conf" extension.
        ASSERT_EQ(aside.size(), 1u) << c.what;
        EXPECT_EQ(aside.front().extension(), ".conf");
        EXPECT_EQ(std::filesystem::is_fifo(aside.front()), c.fifo) << c.what;
        // The value set after the fresh start was written to a new file at the original path.
        EXPECT_EQ(FileUserDefaults(path).stringValue("settingsTab"), QStringLiteral("feel")) << c.what;
    }
}

TEST(UserDefaultsTest, WhatQSettingsWritesAndPeopleTypeIsUsable) {
    TempFolder folder;
    const auto path = folder / "Ferlune.conf";
    {
        FileUserDefaults defaults(path);
        // A QPoint, non-ASCII text, an embedded newline and a trailing backslash exercise how
        // values are escaped and typed in the file.
        defaults.setValue("micBadgeOrigin", QPoint(10, 20));
        defaults.setValue("note", QStringLiteral("Café\nline two\\"));
        defaults.setValue("FLDebugClipWheel", true);
    }
    std::string text = TempFolder::read(path);
    // The text gets comments of both kinds, a blank line, a CRLF and a key with spaces around "=".
    // contentProblem must accept it, and the stored values must still read back.
    text = "; edited by hand\n\n# another comment\r\n" + text + "  spaced = value  \n";
    TempFolder::write(path, text);
    EXPECT_EQ(DefaultsFile::contentProblem(text), std::nullopt) << text;
    FileUserDefaults again(path);
    EXPECT_EQ(again.value("micBadgeOrigin").toPoint(), QPoint(10, 20));
    EXPECT_EQ(again.stringValue("note"), QStringLiteral("Café\nline two\\"));
}

} // namespace
} // namespace ferlune
