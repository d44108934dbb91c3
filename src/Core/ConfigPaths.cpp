#include "ConfigPaths.h"

#include <cstdlib>

namespace ferlune::ConfigPaths {

std::filesystem::path configHome() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        return config;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".config";
    }
    // No home at all (a stripped service environment): the working folder, the least surprising place left.
    return std::filesystem::path(".config");
}

std::filesystem::path folder() {
    return configHome() / "Ferlune";
}

std::filesystem::path settingsFile() {
    return folder() / "settings.json";
}

std::filesystem::path defaultsFile() {
    return folder() / "Ferlune.conf";
}

} // namespace ferlune::ConfigPaths
