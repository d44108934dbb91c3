#include "Platform/Desktop/Linux/DesktopEntryIndex.h"

#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Desktop/DesktopFile.h"
#include "Platform/Desktop/Linux/DesktopEntries.h"
#include "Support/Processes.h"
#include "Support/TestCoreApplication.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>

namespace ferlune {
namespace {

class DesktopEntryIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("ferlune-index-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        user = root / "user";
        system = root / "system";
        std::filesystem::create_directories(user);
        std::filesystem::create_directories(system / "vendor");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    static void write(const std::filesystem::path& path, const std::string& content) { std::ofstream(path) << content; }

    std::filesystem::path root;
    std::filesystem::path user;
    std::filesystem::path system;
};

TEST_F(DesktopEntryIndexTest, ReadsIdsWindowClassesAndProgramsAndSkipsHiddenEntries) {
    write(system / "org.example.Viewer.desktop",
          "[Desktop Entry]\nName=Viewer\nExec=\"/opt/viewer/bin/viewer app\" --new %F\nStartupWMClass=ViewerMain\n");
    write(system / "vendor" / "tool.desktop", "[Desktop Entry]\nExec = env LANG=C GDK_BACKEND=x11 /usr/bin/tool %u\n");
    write(system / "gone.desktop", "[Desktop Entry]\nExec=gone\nHidden=true\n");
    // Hidden in another group is no concern of the entry.
    write(system / "kept.desktop", "[Desktop Entry]\nExec=kept\n[Desktop Action x]\nHidden=true\n");
    write(system / "notes.txt", "[Desktop Entry]\nExec=notes\n");
    // Kept for matching windows, left out of application menus.
    write(system / "helper.desktop", "[Desktop Entry]\nExec=helper\nNoDisplay=true\n");

    const auto index = DesktopEntryIndex::read({system});
    std::map<std::string, DesktopEntryIndex::Entry> byId;
    for (const auto& entry : index.entries()) {
        byId[entry.id] = entry;
    }
    ASSERT_EQ(byId.size(), 4u);
    EXPECT_EQ(byId["org.example.Viewer"].program, "viewer app");
    EXPECT_EQ(byId["org.example.Viewer"].startupWMClass, "ViewerMain");
    EXPECT_EQ(byId["org.example.Viewer"].path, (system / "org.example.Viewer.desktop").string());
    EXPECT_EQ(byId["vendor-tool"].program, "tool");
    EXPECT_EQ(byId["kept"].program, "kept");
    EXPECT_TRUE(byId["helper"].noDisplay);
    EXPECT_FALSE(byId["kept"].noDisplay);
}

TEST_F(DesktopEntryIndexTest, EarlierFolderHidesTheSameIdAndHiddenEntriesStayHidden) {
    write(user / "editor.desktop", "[Desktop Entry]\nExec=my-editor\n");
    write(system / "editor.desktop", "[Desktop Entry]\nExec=editor\n");
    write(user / "player.desktop", "[Desktop Entry]\nHidden=true\n");
    write(system / "player.desktop", "[Desktop Entry]\nExec=player\n");

    const auto index = DesktopEntryIndex::read({user, system});
    ASSERT_EQ(index.entries().size(), 1u);
    EXPECT_EQ(index.entries()[0].program, "my-editor");
}

TEST_F(DesktopEntryIndexTest, MatchesWindowsStrongestFactFirst) {
    write(system / "a-startup.desktop", "[Desktop Entry]\nStartupWMClass=Shared\nExec=a\n");
    write(system / "shared.desktop", "[Desktop Entry]\nExec=b\n");
    write(system / "org.gnome.Evince.desktop", "[Desktop Entry]\nExec=evince\n");
    write(system / "runner.desktop", "[Desktop Entry]\nExec=/usr/bin/run-it --fast\n");
    write(system / "org.example.Writer.desktop", "[Desktop Entry]\nExec=office --writer\n");
    write(system / "org.example.Calc.desktop", "[Desktop Entry]\nExec=office --calc\n");
    write(system / "com.example.Chat.desktop", "[Desktop Entry]\nExec=/usr/bin/flatpak run com.example.Chat\n");
    // Two entries run xterm: the terminal itself and a mail reader in a terminal of its own class.
    write(system / "debian-xterm.desktop", "[Desktop Entry]\nExec=xterm\nStartupWMClass=XTerm\n");
    write(system / "mail.desktop", "[Desktop Entry]\nExec=xterm -class Mail -e mutt\nStartupWMClass=Mail\n");
    // A wrapper script and a program several entries run without a class of their own.
    write(system / "wrapped.desktop", "[Desktop Entry]\nExec=/opt/wrapped/start.sh\n");
    write(system / "vim.desktop", "[Desktop Entry]\nExec=vim %F\n");
    write(system / "gvim-plain.desktop", "[Desktop Entry]\nExec=vim -g %F\n");
    const auto index = DesktopEntryIndex::read({system});

    using Facts = DesktopEntryIndex::WindowFacts;
    struct Case {
        const char* what;
        Facts facts;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"StartupWMClass before an id named after the class",
         {.instance = "shared", .wmClass = "Shared", .program = "b"},
         "a-startup"},
        {"the id, by instance, any case", {.instance = "SHARED", .wmClass = "Other"}, "shared"},
        {"a reverse-DNS id by its last part", {.instance = "evince", .wmClass = "Evince"}, "org.gnome.Evince"},
        {"the program last", {.instance = "x", .wmClass = "Unknown", .program = "run-it"}, "runner"},
        {"nothing known", {.instance = "x", .wmClass = "Unknown"}, std::nullopt},
        // One process, two applications: each window names its own.
        {"GTK's application id beats the class",
         {.applicationID = "org.example.Calc", .instance = "soffice", .wmClass = "Shared", .program = "office"},
         "org.example.Calc"},
        {"KDE's desktop file, as a path",
         {.desktopFile = "/usr/share/applications/org.example.Writer.desktop", .program = "office"},
         "org.example.Writer"},
        {"the Flatpak id, whatever the class",
         {.flatpakID = "com.example.Chat", .wmClass = "Shared"},
         "com.example.Chat"},
        {"an id that names no entry falls through",
         {.applicationID = "org.example.None", .wmClass = "Evince"},
         "org.gnome.Evince"},
        {"plain xterm", {.instance = "xterm", .wmClass = "XTerm", .program = "xterm"}, "debian-xterm"},
        {"xterm of another class", {.instance = "xterm", .wmClass = "Mail", .program = "xterm"}, "mail"},
        {"xterm of a class no entry has is neither",
         {.instance = "xterm", .wmClass = "Other2", .program = "xterm"},
         std::nullopt},
        {"a wrapper script's own process", {.wmClass = "Wrapped2", .program = "start.sh"}, "wrapped"},
        {"a program two entries run names none", {.wmClass = "Vim2", .program = "vim"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto* entry = index.match(c.facts);
        EXPECT_EQ(entry != nullptr ? std::optional(entry->id) : std::nullopt, c.id) << c.what;
    }
}

TEST_F(DesktopEntryIndexTest, KeepsNamesAndIconsAndSkipsWhatIsNoFileOrTooLarge) {
    write(system / "viewer.desktop", "[Desktop Entry]\nName=Viewer\nIcon=viewer-icon\nExec=viewer\n");
    // A FIFO would stop a blocking reader for good; a huge file would take seconds and memory.
    ASSERT_EQ(::mkfifo((system / "fifo.desktop").c_str(), 0600), 0);
    write(system / "huge.desktop", "[Desktop Entry]\nExec=huge\n");
    std::filesystem::resize_file(system / "huge.desktop", 100 * 1024 * 1024);
    const auto index = DesktopEntryIndex::read({system});
    ASSERT_EQ(index.entries().size(), 1u);
    EXPECT_EQ(index.entries()[0].name, "Viewer");
    EXPECT_EQ(index.entries()[0].icon, "viewer-icon");
    EXPECT_FALSE(DesktopFile::read(system / "fifo.desktop"));
}

TEST_F(DesktopEntryIndexTest, SharedIndexIsReadOnItsQueueAndAgainWhenAFolderChanges) {
    ensureTestCoreApplication();
    write(system / "first.desktop", "[Desktop Entry]\nExec=first\n");
    ASSERT_EQ(::mkfifo((system / "fifo.desktop").c_str(), 0600), 0);
    SerialQueue queue("test-entries");
    ManualScheduler main;
    // Hold the entries queue, as a slow folder would: starting and asking must not wait for it.
    std::promise<void> release;
    queue.async([future = release.get_future().share()] { future.wait(); });
    DesktopEntries entries(queue, main, {system});
    int changes = 0;
    entries.subscribe([&] { ++changes; });
    entries.start();
    bool ran = false;
    main.async([&] { ran = true; });
    main.runPending();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(entries.index()->entries().empty());

    release.set_value();
    queue.sync([] {});
    main.runPending();
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(entries.index()->entries().size(), 1u);
    EXPECT_EQ(entries.index()->entries()[0].id, "first");

    write(system / "second.desktop", "[Desktop Entry]\nExec=second\n");
    ASSERT_TRUE(eventually([&] {
        QCoreApplication::processEvents();
        queue.sync([] {});
        main.runPending();
        return entries.index()->entries().size() == 2;
    }));
}

} // namespace
} // namespace ferlune
