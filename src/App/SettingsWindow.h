#pragma once

#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "UI/SettingsView/SettingsServices.h"

#include <filesystem>
#include <functional>

namespace ferlune {

// What the settings window is given in the running program: the shared objects, the open and save panels of
// export and import, and the desktop's installed applications. Main thread only.
namespace SettingsWindow {

struct Parts {
    SettingsStore& store;
    Coordinator& coordinator;
    PermissionMonitor& permission;
    LoginItem& login;
    UserDefaults& defaults;
    ClipboardHistory& history;
    SlotMenuServices slotMenus;
    std::function<void()> openTutorial;
    // The desktop's applications; without them the menus offer none and names show as identifiers.
    std::function<std::vector<RunningApp>()> runningApps = {};
    std::function<std::optional<DesktopEntry>(const std::string&)> installedApp = {};
};

SettingsServices services(Parts parts);

// A clipboard history with nothing copied and no favourites, on a clipboard of its own: what the window shows
// where the user's clips must not appear (pictures) or where the program keeps no history. Its favourites file
// lies in a fresh temporary place and is removed with it.
class EmptyClipboardHistory {
public:
    explicit EmptyClipboardHistory(Executor& main);
    ~EmptyClipboardHistory();
    EmptyClipboardHistory(const EmptyClipboardHistory&) = delete;
    EmptyClipboardHistory& operator=(const EmptyClipboardHistory&) = delete;

    ClipboardHistory& history() { return history_; }

private:
    std::filesystem::path file_;
    SimClipboard clipboard_;
    SimFrontApplication front_;
    ClipboardHistory history_;
};

} // namespace SettingsWindow
} // namespace ferlune
