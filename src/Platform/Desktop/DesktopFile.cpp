#include "DesktopFile.h"

#include "GestureCore/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace ferlune {
namespace {

// The whole of a regular file of at most `limit` bytes. Opened without waiting, so a FIFO or a device put where an
// entry was is refused at once instead of stopping the reader for good; a larger file is refused before a byte of
// it is read.
std::optional<std::string> readCapped(const std::filesystem::path& path, std::uintmax_t limit) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uintmax_t>(info.st_size) > limit) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
        // A file that grows while it is read is still held to the limit.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

std::optional<DesktopFile> DesktopFile::read(const std::filesystem::path& path) {
    const auto bytes = readCapped(path, maxBytes);
    if (!bytes) {
        return std::nullopt;
    }
    return parse(*bytes);
}

DesktopFile DesktopFile::parse(std::string_view text) {
    DesktopFile file;
    bool inGroup = false;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            file.hasEntryGroup = file.hasEntryGroup || inGroup;
            continue;
        }
        if (!inGroup) {
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        std::string_view key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') {
            key.remove_suffix(1);
        }
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        file.entries.emplace_back(std::string(key), std::string(value));
    }
    return file;
}

} // namespace ferlune
