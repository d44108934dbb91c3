/*
 * Tests RegularFile's read, write, create and moveAside against real files, links, folders and
 * FIFOs built inside a TempFolder. read takes a path, a byte cap and a Links policy, and returns a
 * ReadResult holding an errno value, optional bytes and a problem() text. write replaces a file
 * whole and returns a WriteResult with an error and a problem text. create and moveAside are
 * expected never to put anything over an existing entry. After each operation, entries() lists the
 * folder so a test can check that no temporary file was left behind. OtherUser::run runs a check
 * whose lambda returns an empty string on success or a description of what went wrong.
 */
#include "GestureCore/RegularFile.h"

#include "Support/OtherUser.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <set>

namespace ferlune {
namespace {

namespace fs = std::filesystem;
using Links = RegularFile::Links;

class RegularFileTest : public ::testing::Test {
protected:
    // Returns bare file names in a std::set, so comparisons ignore both order and the folder's own
    // path.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // gtest builds a new fixture for each test, so each test starts with its own folder.
    TempFolder folder;
};

TEST_F(RegularFileTest, ReadsOnlyARegularFileWithinTheCapAndNeverWaits) {
    TempFolder::write(folder / "plain", "hello");
    // With the cap of 16 used below, "exact" (16 bytes) must still be read and "over" (17 bytes)
    // must fail with EFBIG, which shows the cap is inclusive.
    TempFolder::write(folder / "exact", std::string(16, 'x'));
    TempFolder::write(folder / "over", std::string(17, 'x'));
    // Sparse: a terabyte that takes no room on disk is refused by its size, not by reading it.
    TempFolder::write(folder / "huge", "");
    // 1 << 40 bytes; the EFBIG expected for this file has to come from its size alone.
    fs::resize_file(folder / "huge", std::uintmax_t{1} << 40);
    fs::create_directory(folder / "folder");
    // Opening a FIFO without a writer would block a blocking open for good.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink(folder / "plain", folder / "link");
    fs::create_symlink(folder / "fifo", folder / "link-to-fifo");
    fs::create_symlink(folder / "nowhere", folder / "dangling");

    struct Case {
        const char* name;
        Links links;
        // When error is 0 the read must succeed and return exactly bytes; otherwise bytes is
        // nullptr and no value may be present.
        int error; // 0: read
        const char* bytes;
    };
    // Under Links::refuse, "link" and even "dangling" fail with ELOOP, so refusal reports any
    // symbolic link the same way whatever it points at. Under follow, "dangling" gives ENOENT and
    // "link-to-fifo" gives the FIFO's own EINVAL.
    const Case cases[] = {
        {"plain", Links::refuse, 0, "hello"},         {"exact", Links::refuse, 0, "xxxxxxxxxxxxxxxx"},
        {"over", Links::follow, EFBIG, nullptr},      {"huge", Links::follow, EFBIG, nullptr},
        {"folder", Links::follow, EISDIR, nullptr},   {"fifo", Links::follow, EINVAL, nullptr},
        {"missing", Links::follow, ENOENT, nullptr},  {"link", Links::follow, 0, "hello"},
        {"link", Links::refuse, ELOOP, nullptr},      {"link-to-fifo", Links::follow, EINVAL, nullptr},
        {"dangling", Links::follow, ENOENT, nullptr}, {"dangling", Links::refuse, ELOOP, nullptr},
    };
    for (const Case& c : cases) {
        const RegularFile::ReadResult result = RegularFile::read(folder / c.name, 16, c.links);
        const std::string what = std::string(c.name) + (c.links == Links::follow ? " followed" : " refused");
        EXPECT_EQ(result.error, c.error) << what;
        // A value must be present exactly when the case expects bytes, so a failed read never
        // carries partial data.
        EXPECT_EQ(result.bytes.has_value(), c.bytes != nullptr) << what;
        // ReadResult converts to bool for success, and *result gives the bytes that were read.
        if (c.bytes != nullptr && result) {
            EXPECT_EQ(*result, c.bytes) << what;
        }
        // problem() must be empty exactly when error is 0, so callers can use either one to test
        // for failure.
        EXPECT_EQ(result.problem().empty(), c.error == 0) << what;
    }
    // missing() singles out the absent-file case (ENOENT here) from other failures.
    EXPECT_TRUE(RegularFile::read(folder / "missing", 16, Links::follow).missing());
    // With a cap of 4 << 20 (4194304 bytes) the 17-byte file that failed above reads without
    // error.
    EXPECT_EQ(RegularFile::read(folder / "over", std::size_t{4} << 20, Links::follow).error, 0);
    // The problem text states the cap in MiB: 4 << 20 becomes "4 MiB", and the 1 << 40 file is
    // still over it.
    EXPECT_EQ(RegularFile::read(folder / "huge", std::size_t{4} << 20, Links::follow).problem(),
              "it is larger than 4 MiB");
}

TEST_F(RegularFileTest, AFileTheUserCannotReadIsRefused) {
    TempFolder::write(folder / "closed", "secret");
    ::chmod(folder.path().c_str(), 0755);
    ::chmod((folder / "closed").c_str(), 0000);
    // The folder at 0755 lets another user reach the file, and the file at 0000 stops that user
    // from opening it, so the expected error is EACCES rather than ENOENT.
    const fs::path closed = folder / "closed";
    const std::string failed = OtherUser::run([&closed]() -> std::string {
        const RegularFile::ReadResult result = RegularFile::read(closed, 1024, Links::follow);
        // Both an unexpected success and any other error count as a failure, and the errno is
        // reported.
        if (result || result.error != EACCES) {
            return "read it, or failed with " + std::to_string(result.error);
        }
        return {};
    });
    EXPECT_EQ(failed, "");
}

TEST_F(RegularFileTest, WritingReplacesWholeAndKeepsTheFilesPermissions) {
    const fs::path file = folder / "nested" / "settings.json";
    // The "nested" folder does not exist yet, so write must create the missing parent folders.
    ASSERT_TRUE(RegularFile::write(file, "one", Links::follow));
    EXPECT_EQ(TempFolder::read(file), "one");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Only permission bits are compared, because the mask 07777 drops the file-type bits of
    // st_mode.
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "a new file is the user's alone";

    ::chmod(file.c_str(), 0640);
    // The replacement must keep the 0640 set by hand, not fall back to 0600.
    ASSERT_TRUE(RegularFile::write(file, "two", Links::follow));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // An explicit mode argument wins over the existing file's permissions.
    ASSERT_TRUE(RegularFile::write(file, "three", Links::follow, 0600));
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "unless told otherwise";
    EXPECT_EQ(TempFolder::read(file), "three");
    // Exactly one entry remains in the folder, so the temporary used for the replacement has been
    // renamed into place or removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(RegularFileTest, ALinkIsWrittenThroughOnlyWhereLinksAreFollowed) {
    const fs::path dotfiles = folder / "dotfiles" / "ferlune.json";
    TempFolder::write(dotfiles, "old");
    fs::create_directories(folder / "config");
    // A relative link, as a dotfiles manager makes them.
    fs::create_symlink("../dotfiles/ferlune.json", folder / "config" / "settings.json");
    // An absolute link to the relative link, so following "chained.json" means resolving two links
    // in a row.
    fs::create_symlink(folder / "config" / "settings.json", folder / "config" / "chained.json");

    // Writing through the chain must change only the final target; both links stay links.
    ASSERT_TRUE(RegularFile::write(folder / "config" / "chained.json", "new", Links::follow));
    EXPECT_TRUE(fs::is_symlink(folder / "config" / "settings.json"));
    EXPECT_TRUE(fs::is_symlink(folder / "config" / "chained.json"));
    EXPECT_EQ(TempFolder::read(dotfiles), "new");

    // With refuse, the link entry itself is replaced by a regular file, and the dotfiles target
    // keeps "new".
    ASSERT_TRUE(RegularFile::write(folder / "config" / "settings.json", "mine", Links::refuse));
    EXPECT_FALSE(fs::is_symlink(folder / "config" / "settings.json")) << "the link itself is replaced";
    EXPECT_EQ(TempFolder::read(folder / "config" / "settings.json"), "mine");
    EXPECT_EQ(TempFolder::read(dotfiles), "new");

    // A dangling link names the file to create.
    fs::create_symlink("made.json", folder / "config" / "pending.json");
    // The dangling link's relative target resolves against the link's own folder, so the write
    // creates config/made.json.
    ASSERT_TRUE(RegularFile::write(folder / "config" / "pending.json", "made", Links::follow));
    EXPECT_EQ(TempFolder::read(folder / "config" / "made.json"), "made");

    fs::create_symlink("loop-b", folder / "config" / "loop-a");
    fs::create_symlink("loop-a", folder / "config" / "loop-b");
    // Links are welcome; what is wrong is the loop, and that is what both directions say.
    const RegularFile::WriteResult looped = RegularFile::write(folder / "config" / "loop-a", "x", Links::follow);
    // Following the two-link loop fails with ELOOP, and the problem text names the loop instead of
    // giving a bare errno.
    EXPECT_EQ(looped.error, ELOOP);
    EXPECT_NE(looped.problem.find("a loop of symbolic links"), std::string::npos) << looped.problem;
    EXPECT_EQ(RegularFile::read(folder / "config" / "loop-a", 16, Links::follow).problem(),
              "it is a loop of symbolic links");
    // With refuse the same path is refused as a symbolic link, so the text differs from the loop
    // message returned under follow.
    EXPECT_EQ(RegularFile::read(folder / "config" / "loop-a", 16, Links::refuse).problem(), "it is a symbolic link");
}

TEST_F(RegularFileTest, AFolderOrFifoInTheWayIsLeftAloneAndTheWriteFails) {
    fs::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", folder / "link-to-fifo");
    // link-to-fifo is followed to the FIFO, so it fails with the same "is not a regular file"
    // text; only the folder gets "is a folder".
    for (const char* name : {"folder", "fifo", "link-to-fifo"}) {
        const RegularFile::WriteResult result = RegularFile::write(folder / name, "x", Links::follow);
        EXPECT_FALSE(result) << name;
        EXPECT_NE(result.problem.find("folder" == std::string(name) ? "is a folder" : "is not a regular file"),
                  std::string::npos)
            << result.problem;
    }
    // A failed write must leave the folder and the FIFO as they were, not replace them.
    EXPECT_TRUE(fs::is_directory(folder / "folder"));
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
    // Compared as a set of names, so any temporary file left by a failed write would show up as an
    // extra entry.
    EXPECT_EQ(entries(), (std::set<std::string>{"folder", "fifo", "link-to-fifo"})) << "no temporary file is left";
}

TEST_F(RegularFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const fs::path file = folder / "settings.json";
    TempFolder::write(file, "old");
    // Limit the size of files this process may write, so that writing the temporary file fails part way.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ normally ends the process when it exceeds RLIMIT_FSIZE; ignoring it makes the
    // oversized write fail with EFBIG, which the test can then check.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // A 64-byte soft limit, well below the 1000 bytes written next, so the temporary fails partway
    // through.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const RegularFile::WriteResult result = RegularFile::write(file, std::string(1000, 'n'), Links::follow);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The limit and the handler are put back before any check, so the rest of the test process
    // writes normally.
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result.error, EFBIG);
    EXPECT_FALSE(result.problem.empty());
    EXPECT_EQ(TempFolder::read(file), "old");
    // Only the original name is left, so the partial temporary was removed.
    EXPECT_EQ(entries(), std::set<std::string>{"settings.json"});

    // A folder the user may not write in.
    ::chmod(folder.path().c_str(), 0555);
    // Another user may enter the 0555 folder but not create a file in it. The write must fail with
    // EACCES, and its text must contain "cannot write in"; otherwise the lambda returns a
    // description.
    const std::string failed = OtherUser::run([&file]() -> std::string {
        const RegularFile::WriteResult refused = RegularFile::write(file, "new", Links::follow);
        return refused.error == EACCES && refused.problem.find("cannot write in") != std::string::npos
                   ? std::string()
                   : "wrote, or failed with: " + refused.problem;
    });
    ::chmod(folder.path().c_str(), 0700);
    // Before checking, the folder is set back to 0700 so its owner can write in it again.
    EXPECT_EQ(failed, "");
    EXPECT_EQ(TempFolder::read(file), "old");
}

TEST_F(RegularFileTest, CreatingNeverReplacesAFileOrFollowsALink) {
    // create succeeds only on a fresh name; the second call must fail with EEXIST and keep
    // "first".
    ASSERT_TRUE(RegularFile::create(folder / "copy.json", "first"));
    EXPECT_EQ(RegularFile::create(folder / "copy.json", "second").error, EEXIST);
    EXPECT_EQ(TempFolder::read(folder / "copy.json"), "first");

    fs::create_symlink(folder / "target", folder / "planted");
    // A dangling link counts as an existing entry: create fails with EEXIST and does not make the
    // link's target.
    EXPECT_EQ(RegularFile::create(folder / "planted", "x").error, EEXIST);
    EXPECT_FALSE(fs::exists(folder / "target"));
    EXPECT_EQ(entries(), (std::set<std::string>{"copy.json", "planted"}));

    ASSERT_TRUE(RegularFile::moveAside(folder / "copy.json", folder / "aside.json"));
    // moveAside must also refuse a destination that is a dangling link, and the source stays where
    // it was.
    EXPECT_FALSE(RegularFile::moveAside(folder / "aside.json", folder / "planted")) << "never over something there";
    EXPECT_EQ(TempFolder::read(folder / "aside.json"), "first");
}

} // namespace
} // namespace ferlune
