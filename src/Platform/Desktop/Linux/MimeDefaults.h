#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// The desktop's default application for a kind of file, as the mimeapps.list files name it.
namespace MimeDefaults {

// A larger mimeapps.list is passed over.
inline constexpr std::size_t maxFileBytes = std::size_t{1} << 20;

// The mimeapps.list files in the order of their precedence: the user's configuration, the system's, then the
// user's and the system's application folders.
std::vector<std::filesystem::path> searchFiles();

// The first desktop-file id (without ".desktop") named for `mimeType` under [Default Applications] that is one of
// `installed`; files earlier in `files` win. None when no installed one is named.
std::optional<std::string> defaultHandler(const std::string& mimeType, const std::vector<std::string>& installed,
                                          const std::vector<std::filesystem::path>& files = searchFiles());

// The default file manager: the handler of folders ("inode/directory").
inline std::optional<std::string> fileManager(const std::vector<std::string>& installed,
                                              const std::vector<std::filesystem::path>& files = searchFiles()) {
    return defaultHandler("inode/directory", installed, files);
}

} // namespace MimeDefaults
} // namespace ferlune
