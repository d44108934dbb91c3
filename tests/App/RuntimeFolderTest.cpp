#include "App/RuntimeFolder.h"
#include "App/RunMarker.h"
#include "App/SingleInstance.h"

#include "Platform/Concurrency/ManualScheduler.h"
#include "Support/OtherUser.h"
#include "Support/ScopedVariable.h"
#include "Support/TempFolder.h"
#include "Support/TestCoreApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ferlune {
namespace {

namespace fs = std::filesystem;

TEST(RuntimeFolderTest, TheRuntimeFolderOrTheUsersCacheNeverTheSharedTemporaryFolder) {
    {
        ScopedVariable runtime("XDG_RUNTIME_DIR", "/run/user/1000");
        EXPECT_EQ(RuntimeFolder::path(), fs::path("/run/user/1000/org.ferlune.Ferlune"));
    }
    ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedVariable home("HOME", "/home/ada");
    {
        ScopedVariable cache("XDG_CACHE_HOME", "/var/cache/ada");
        EXPECT_EQ(RuntimeFolder::path(), fs::path("/var/cache/ada/Ferlune/runtime"));
    }
    ScopedVariable relative("XDG_CACHE_HOME", "cache");
    EXPECT_EQ(RuntimeFolder::path(), fs::path("/home/ada/.cache/Ferlune/runtime"));
    EXPECT_EQ(RunMarker::defaultPath(), fs::path("/home/ada/.cache/Ferlune/runtime/running"));
    EXPECT_EQ(SingleInstance::defaultFolder(), fs::path("/home/ada/.cache/Ferlune/runtime"));
}

TEST(RuntimeFolderTest, WhatAnotherUserPlantedIsNeverFollowedAndTheGuardHolds) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's files can only be made as root";
    }
    ensureTestCoreApplication();
    TempFolder root;
    ::chmod(root.path().c_str(), 0755);
    // The worst case: folders anyone may write in, as the temporary folder is.
    const fs::path cache = root / "cache";
    const fs::path temporary = root / "tmp";
    for (const fs::path& shared : {cache, cache / "Ferlune", temporary}) {
        fs::create_directories(shared);
        ::chmod(shared.c_str(), 01777);
    }
    const fs::path victim = root / "victim";
    TempFolder::write(victim, "precious");
    ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedVariable cacheHome("XDG_CACHE_HOME", cache.c_str());
    ScopedVariable tmpdir("TMPDIR", temporary.c_str());
    const fs::path folder = RuntimeFolder::path();
    ASSERT_EQ(folder, cache / "Ferlune" / "runtime");

    // Another user makes the folder first, with a link at every name in it, and at the names earlier versions
    // used in the temporary folder.
    // Every name is made before the fork: the child of a program with threads only makes system calls.
    const std::string uid = std::to_string(::getuid());
    const fs::path oldMarker = temporary / ("ferlune-" + uid);
    const fs::path oldFolder = temporary / ("org.ferlune.Ferlune-" + uid);
    const std::vector<std::string> folders = {folder.string(), oldMarker.string(), oldFolder.string()};
    const std::vector<std::string> links = {(folder / "lock").string(),    (folder / "socket").string(),
                                            (folder / "running").string(), (oldMarker / "running").string(),
                                            (oldFolder / "lock").string(), (oldFolder / "socket").string()};
    const std::string target = victim.string();
    const std::string planted = OtherUser::run([&]() -> std::string {
        for (const std::string& made : folders) {
            if (::mkdir(made.c_str(), 0777) != 0 || ::chmod(made.c_str(), 0777) != 0) {
                return "cannot make a folder";
            }
        }
        for (const std::string& link : links) {
            if (::symlink(target.c_str(), link.c_str()) != 0) {
                return "cannot make a link";
            }
        }
        return {};
    });
    ASSERT_EQ(planted, "");

    SingleInstance first(SingleInstance::defaultFolder());
    ASSERT_EQ(first.claim([](double) {}), SingleInstance::Outcome::first);
    EXPECT_TRUE(first.holdsLock()) << first.problem();
    ManualScheduler scheduler;
    EXPECT_TRUE(first.listen(scheduler, {})) << first.problem();
    RunMarker marker(RunMarker::defaultPath());
    EXPECT_TRUE(marker.previousRunEndedCleanly()) << "the planted marker is not taken for ours";

    SingleInstance second(SingleInstance::defaultFolder(), 0.01);
    // The first copy's event loop does not run here, so the second gives way rather than handing over.
    EXPECT_EQ(second.claim([](double) {}), SingleInstance::Outcome::gaveWay) << "the guard holds";

    EXPECT_EQ(TempFolder::read(victim), "precious");
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* name : {"lock", "running"}) {
        ASSERT_EQ(::lstat((folder / name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    }
    ASSERT_EQ(::lstat((folder / "socket").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    marker.markCleanQuit();
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "running")));
}

} // namespace
} // namespace ferlune
