#pragma once

#include <optional>
#include <string>

namespace ferlune {

// What the strip shows of an application: the Name= and Icon= of its desktop entry.
struct DesktopEntry {
    std::string name;
    std::string icon;

    // The [Desktop Entry] group of the file at `path`; Name= in the user's language when the entry has one.
    // None when the file cannot be read or has no such group.
    static std::optional<DesktopEntry> read(const std::string& path);

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

} // namespace ferlune
