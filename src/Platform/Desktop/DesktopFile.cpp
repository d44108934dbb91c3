#include "DesktopFile.h"

#include "GestureCore/RegularFile.h"

#include <sstream>

namespace ferlune {

std::optional<DesktopFile> DesktopFile::read(const std::filesystem::path& path) {
    const RegularFile::ReadResult bytes = RegularFile::read(path, maxFileBytes, RegularFile::Links::follow);
    if (!bytes) {
        return std::nullopt;
    }
    std::istringstream in(*bytes);
    DesktopFile file;
    bool inGroup = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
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
        if (eq == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') {
            key.pop_back();
        }
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') {
            value.erase(0, 1);
        }
        file.entries.emplace_back(std::move(key), std::move(value));
    }
    return file;
}

} // namespace ferlune
