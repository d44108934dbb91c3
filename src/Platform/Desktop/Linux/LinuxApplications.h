#pragma once

#include "Platform/Desktop/Applications.h"

#include <filesystem>
#include <vector>

namespace ferlune {

// Applications from the desktop entries under the XDG data folders; running ones from the X server's managed
// windows (_NET_CLIENT_LIST), each matched to its entry by WM_CLASS or program; the file manager from the
// mimeapps.list files (the default handler of inode/directory).
class LinuxApplications final : public Applications {
public:
    // Empty folder lists: the XDG folders of the environment.
    LinuxApplications(std::vector<std::filesystem::path> applicationFolders = {},
                      std::vector<std::filesystem::path> mimeappsFiles = {});

    std::vector<InstalledApp> installed() override;
    std::vector<RunningApp> running() override;
    std::optional<std::string> fileManager() override;

    // The mimeapps.list files in the order the specification gives them precedence.
    static std::vector<std::filesystem::path> mimeappsSearchFiles();

private:
    std::vector<std::filesystem::path> folders_;
    std::vector<std::filesystem::path> mimeapps_;
};

} // namespace ferlune
