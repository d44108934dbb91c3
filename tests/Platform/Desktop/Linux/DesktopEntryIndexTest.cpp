#include "Platform/Desktop/Linux/DesktopEntryIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

TEST_F(DesktopEntryIndexTest, MatchesByWindowClassThenIdThenProgram) {
    write(system / "a-startup.desktop", "[Desktop Entry]\nStartupWMClass=Shared\nExec=a\n");
    write(system / "shared.desktop", "[Desktop Entry]\nExec=b\n");
    write(system / "org.gnome.Evince.desktop", "[Desktop Entry]\nExec=evince\n");
    write(system / "runner.desktop", "[Desktop Entry]\nExec=/usr/bin/run-it --fast\n");
    const auto index = DesktopEntryIndex::read({system});

    struct Case {
        std::string instance;
        std::string wmClass;
        std::string program;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"shared", "Shared", "b", "a-startup"}, // StartupWMClass first
        {"SHARED", "Other", "", "shared"},      // then the id, ignoring case, by instance too
        {"evince", "Evince", "", "org.gnome.Evince"},
        {"x", "Unknown", "run-it", "runner"},
        {"x", "Unknown", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto entry = index.match(c.instance, c.wmClass, c.program);
        EXPECT_EQ(entry ? std::optional(entry->id) : std::nullopt, c.id) << c.wmClass << " " << c.program;
    }
}

} // namespace
} // namespace ferlune
