#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ferlune {

// An application with a window on the desktop: its process and, when its desktop entry was found, the entry's
// identity. The bundle identifier is the desktop-file id without ".desktop".
struct RunningApp {
    std::int64_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    // Path of the desktop entry.
    std::optional<std::string> bundlePath;

    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

} // namespace ferlune
