#pragma once

#include "Platform/Audio/SoundServerState.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Desktop/RunningApp.h"
#include "UI/Trackpad/SlotMenu.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class ClipboardHistory;
class Coordinator;
class LoginItem;
class PermissionMonitor;
class SettingsStore;
class Updater;
class UserDefaults;

// The application's shared objects that the settings pages show and change, and the few desktop facilities they
// ask. The window is given the clipboard history to show, so that a rendering for pictures can hand it an empty
// one.
struct SettingsServices {
    SettingsStore& store;
    Coordinator& coordinator;
    PermissionMonitor& permission;
    LoginItem& login;
    // Where "settingsTab" is kept.
    UserDefaults& defaults;
    ClipboardHistory& history;
    Updater& updater;
    // What the action choosers need; its facilities also govern the panel's volume switch and its
    // chooseApp the "Add App…" of the application profiles.
    SlotMenuServices slotMenus = {};
    // The applications with a managed window now.
    std::function<std::vector<RunningApp>()> runningApps = {};
    // An installed application's desktop entry by its identifier; none when it is not installed.
    std::function<std::optional<DesktopEntry>(const std::string& bundleID)> installedApp = {};
    // The sound server's state, which the Test page says while it keeps the sound actions from working; none: not
    // said.
    Published<SoundServerState>* soundServer = nullptr;
    // The save and open panels of export and import; none when cancelled.
    std::function<std::optional<std::filesystem::path>()> chooseExportFile = {};
    std::function<std::optional<std::filesystem::path>()> chooseImportFile = {};
    std::function<void()> openTutorial = {};
};

} // namespace ferlune
