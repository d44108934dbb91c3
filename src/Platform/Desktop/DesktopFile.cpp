#include "DesktopFile.h"

#include "GestureCore/RegularFile.h"

#include <string_view>

namespace ferlune {

std::optional<DesktopFile> DesktopFile::read(const std::filesystem::path& path) {
    const RegularFile::ReadResult bytes = RegularFile::read(path, maxFileBytes, RegularFile::Links::follow);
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
