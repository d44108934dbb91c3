#pragma once

#include <optional>
#include <string>

namespace ferlune {

struct DesktopFile;

// What the strip shows of an application: the Name= and Icon= of its desktop entry.
struct DesktopEntry {
    std::string name;
    std::string icon;

    // The [Desktop Entry] group of the file at `path`; Name= in the user's language when the entry has one.
    // None when the file cannot be read or has no such group.
    static std::optional<DesktopEntry> read(const std::string& path);
    // The same, of a file already read.
    static std::optional<DesktopEntry> of(const DesktopFile& file);

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

} // namespace ferlune
