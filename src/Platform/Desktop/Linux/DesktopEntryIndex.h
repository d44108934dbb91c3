#pragma once

#include "Platform/Desktop/RunningApp.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// The installed desktop entries, for telling which application a window belongs to.
class DesktopEntryIndex {
public:
    struct Entry {
        std::string id;   // desktop-file id without ".desktop"
        std::string path; // the file
        std::string startupWMClass;
        // File name of the Exec= line's program.
        std::string program;
        // NoDisplay=true: the entry exists for opening files or for matching, not for menus.
        bool noDisplay = false;
    };

    // The applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, most important first.
    static std::vector<std::filesystem::path> searchFolders();
    // Reads every entry under `folders`; an id found in an earlier folder hides later ones.
    static DesktopEntryIndex read(const std::vector<std::filesystem::path>& folders);

    // The entry of a window's application, by its WM_CLASS (instance and class) and its process's program name:
    // a matching StartupWMClass first, then an entry named after the class or instance, then one whose Exec=
    // runs that program.
    std::optional<Entry> match(const std::string& instance, const std::string& wmClass,
                               const std::string& program) const;

    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

} // namespace ferlune
