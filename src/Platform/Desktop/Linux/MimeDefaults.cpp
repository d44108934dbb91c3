#include "MimeDefaults.h"

#include "GestureCore/RegularFile.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace ferlune::MimeDefaults {
namespace {

std::vector<std::filesystem::path> envFolders(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    std::stringstream stream(value != nullptr && *value != '\0' ? value : fallback);
    std::vector<std::filesystem::path> folders;
    std::string part;
    while (std::getline(stream, part, ':')) {
        if (!part.empty()) {
            folders.emplace_back(part);
        }
    }
    return folders;
}

std::filesystem::path homeFolder(const char* name, const char* underHome) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / underHome;
}

} // namespace

std::vector<std::filesystem::path> searchFiles() {
    std::vector<std::filesystem::path> files;
    files.push_back(homeFolder("XDG_CONFIG_HOME", ".config") / "mimeapps.list");
    for (const auto& folder : envFolders("XDG_CONFIG_DIRS", "/etc/xdg")) {
        files.push_back(folder / "mimeapps.list");
    }
    files.push_back(homeFolder("XDG_DATA_HOME", ".local/share") / "applications" / "mimeapps.list");
    for (const auto& folder : envFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        files.push_back(folder / "applications" / "mimeapps.list");
    }
    return files;
}

std::optional<std::string> defaultHandler(const std::string& mimeType, const std::vector<std::string>& installed,
                                          const std::vector<std::filesystem::path>& files) {
    const std::string key = mimeType + "=";
    const std::string suffix = ".desktop";
    for (const auto& file : files) {
        const RegularFile::ReadResult bytes = RegularFile::read(file, maxFileBytes, RegularFile::Links::follow);
        if (!bytes) {
            continue;
        }
        std::istringstream in(*bytes);
        std::string line;
        bool defaults = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line.front() == '[') {
                defaults = line.rfind("[Default Applications]", 0) == 0;
                continue;
            }
            if (!defaults || line.rfind(key, 0) != 0) {
                continue;
            }
            std::stringstream handlers(line.substr(key.size()));
            std::string handler;
            while (std::getline(handlers, handler, ';')) {
                if (handler.ends_with(suffix)) {
                    handler.resize(handler.size() - suffix.size());
                }
                if (std::find(installed.begin(), installed.end(), handler) != installed.end()) {
                    return handler;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace ferlune::MimeDefaults
