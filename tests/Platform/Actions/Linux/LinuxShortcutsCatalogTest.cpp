#include "Platform/Actions/Linux/LinuxShortcutsCatalog.h"

#include "Platform/Concurrency/ManualScheduler.h"
#include "Support/Processes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ferlune {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A shortcut that writes how it was started into `log`: its own path and every argument, one a line.
void writeShortcut(const fs::path& folder, const std::string& name, const fs::path& log, mode_t mode = 0755) {
    const fs::path file = folder / name;
    std::ofstream(file) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << log.string()
                        << "'\nprintf 'to the void\\n'\n";
    ::chmod(file.c_str(), mode);
}

class LinuxShortcutsCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    fs::path scratch = fs::path(::testing::TempDir()) /
                       ("ferlune-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::path folder = scratch / "shortcuts";
    ManualScheduler queue;
    LinuxShortcutsCatalog catalog{folder, queue, queue};
};

TEST_F(LinuxShortcutsCatalogTest, ListsExecutableFilesByTheirNamesSorted) {
    for (const char* name : {"zeta", "Alpha", "beta two", ".hidden", "with\nbreak"}) {
        writeShortcut(folder, name, scratch / "log");
    }
    writeShortcut(folder, "not executable", scratch / "log", 0644);
    fs::create_directories(folder / "a folder");
    fs::create_symlink(folder / "zeta", folder / "link to zeta");
    fs::create_symlink(folder / "missing", folder / "broken link");

    std::optional<std::vector<std::string>> listed;
    catalog.list([&](std::vector<std::string> names) { listed = std::move(names); });
    EXPECT_FALSE(listed) << "the list arrives through the main queue";
    queue.runPending();
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, (std::vector<std::string>{"Alpha", "beta two", "link to zeta", "zeta"}));
}

TEST_F(LinuxShortcutsCatalogTest, MissingFolderListsNothing) {
    fs::remove_all(folder);
    std::optional<std::vector<std::string>> listed;
    catalog.list([&](std::vector<std::string> names) { listed = std::move(names); });
    queue.runPending();
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
}

TEST_F(LinuxShortcutsCatalogTest, NamesRunAsTheyAreWithoutAShellAndLeaveNoZombie) {
    for (const std::string& name :
         std::vector<std::string>{"Back up; now", "say \"hello\" 'there'", "$(touch pwned) & `id` | x"}) {
        const fs::path log = scratch / "log";
        fs::remove(log);
        writeShortcut(folder, name, log);
        catalog.run(name);
        queue.runPending();
        ASSERT_TRUE(eventually([&] { return fs::exists(log) && readFile(log).ends_with("\n"); })) << name;
        EXPECT_EQ(readFile(log), fs::absolute(folder / name).string() + "\n") << name << ": no arguments";
        EXPECT_FALSE(fs::exists(folder / "pwned"));
        EXPECT_FALSE(fs::exists("pwned"));
    }
    EXPECT_TRUE(zombieChildren().empty());
}

TEST_F(LinuxShortcutsCatalogTest, OnlyPlainNamesOfExecutableFilesInTheFolderRun) {
    writeShortcut(scratch, "outside", scratch / "ran");
    writeShortcut(folder, ".hidden", scratch / "ran");
    writeShortcut(folder, "plain", scratch / "ran", 0644);
    fs::create_directories(folder / "sub");
    writeShortcut(folder / "sub", "inner", scratch / "ran");
    for (const std::string& name :
         std::vector<std::string>{"../outside", (scratch / "outside").string(), ".", "..", "", ".hidden", "plain",
                                  "sub/inner", "sub", "missing", "/bin/true"}) {
        EXPECT_FALSE(catalog.isRunnable(name)) << name;
        EXPECT_FALSE(catalog.start(name)) << name;
    }
    EXPECT_FALSE(fs::exists(scratch / "ran"));
}

} // namespace
} // namespace ferlune
