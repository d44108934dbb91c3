#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferlune {

// The [Desktop Entry] group of a .desktop file, as its key=value lines in file order. Keys keep their locale
// suffix ("Name[de]"); blanks before the '=' and after it are dropped. Comments, blank lines, lines without '='
// and the lines of other groups ("[Desktop Action ...]") are skipped; values are taken as written, without
// unescaping.
struct DesktopFile {
    std::vector<std::pair<std::string, std::string>> entries;
    // Whether the file has a [Desktop Entry] group at all (a file without one is no desktop entry).
    bool hasEntryGroup = false;

    // A larger file is no desktop entry: real ones take a few kilobytes, a hundred with every translation.
    static constexpr std::size_t maxFileBytes = std::size_t{1} << 20;

    // None when the file cannot be read: missing, not a regular file (a FIFO is never waited on), too large.
    static std::optional<DesktopFile> read(const std::filesystem::path& path);
    static DesktopFile parse(std::string_view text);
};

} // namespace ferlune
