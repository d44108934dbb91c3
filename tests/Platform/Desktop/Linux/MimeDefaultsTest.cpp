/*
 * Checks how MimeDefaults reads mimeapps.list files: handlers are tried in file order and only
 * installed ones count, and the search files follow the XDG config and data folders.
 */
#include "Platform/Desktop/Linux/MimeDefaults.h"

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

TEST(MimeDefaults, FileManagerIsTheFirstInstalledFolderHandler) {
    TempFolder folder;
    const auto user = folder / "user-mimeapps.list";
    const auto system = folder / "system-mimeapps.list";
    TempFolder::write(user, "[Added Associations]\ninode/directory=alpha.desktop;\n"
                            "[Default Applications]\ninode/directory=missing.desktop;\n");
    TempFolder::write(system, "[Default Applications]\ntext/plain=alpha.desktop\n"
                              "inode/directory=quiet.desktop;files.desktop;\n");
    const std::vector<std::string> installed{"alpha", "files", "org.example.Plain"};
    // missing and quiet are not installed, and alpha, listed only under Added Associations, is not
    // taken, so files from the system list wins; installed names carry no ".desktop".
    EXPECT_EQ(MimeDefaults::fileManager(installed, {user, system}), "files");
    EXPECT_EQ(MimeDefaults::fileManager(installed, {user}), std::nullopt) << "only an installed handler counts";
    // The absent list is passed over, and the system's text/plain line, with no trailing
    // semicolon, still gives alpha.
    EXPECT_EQ(MimeDefaults::defaultHandler("text/plain", installed, {user, folder / "absent.list", system}), "alpha");
}

TEST(MimeDefaults, SearchFilesFollowTheXdgFolders) {
    ::setenv("XDG_CONFIG_HOME", "/tmp/conf", 1);
    ::setenv("XDG_DATA_DIRS", "/a:/b", 1);
    const auto files = MimeDefaults::searchFiles();
    ASSERT_GE(files.size(), 4U);
    // The config home's file comes first and each XDG_DATA_DIRS folder's
    // applications/mimeapps.list comes last, in the list's order; entries between them are not
    // checked.
    EXPECT_EQ(files.front(), std::filesystem::path("/tmp/conf/mimeapps.list"));
    EXPECT_EQ(files[files.size() - 2], std::filesystem::path("/a/applications/mimeapps.list"));
    EXPECT_EQ(files.back(), std::filesystem::path("/b/applications/mimeapps.list"));
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_DIRS");
}

} // namespace
} // namespace ferlune
