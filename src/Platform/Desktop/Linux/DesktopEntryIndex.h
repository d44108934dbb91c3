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
        std::string program = {};
        // NoDisplay=true: the entry exists for opening files or for matching, not for menus.
        bool noDisplay = false;
        // Name= in the user's language, and Icon=, so that nobody reads the file again to show the entry.
        std::string name;
        std::string icon;
    };

    // What a window says of its application, strongest first. Empty fields are unknown.
    struct WindowFacts {
        // _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE and the Flatpak application id of the window's process:
        // each names the desktop-file id itself.
        std::string applicationID = {};
        std::string desktopFile = {};
        std::string flatpakID = {};
        // WM_CLASS.
        std::string instance = {};
        std::string wmClass = {};
        // File name of the program the window's process runs.
        std::string program = {};
    };

    // The applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, most important first.
    static std::vector<std::filesystem::path> searchFolders();
    // Reads every entry under `folders`; an id found in an earlier folder hides later ones.
    static DesktopEntryIndex read(const std::vector<std::filesystem::path>& folders);

    // The entry a window belongs to, as desktops match them: an entry the window names by its id (GTK's
    // application id, KDE's desktop file, the Flatpak id); then one whose StartupWMClass is the window's class or
    // instance; then one whose id is the class or instance (any case; a reverse-DNS id by its last part); then the
    // one entry whose Exec= runs the window's program. An entry that names a StartupWMClass claims its windows by
    // class alone, and a program that several entries run names none of them, so that two entries starting the
    // same program are told apart by their classes, never confused. None when nothing matches.
    const Entry* match(const WindowFacts& window) const;
    // The first step of match() alone: the entry the window names by its id.
    const Entry* matchById(const WindowFacts& window) const;
    // The entry with this desktop-file id.
    const Entry* find(const std::string& id) const;

    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

} // namespace ferlune
