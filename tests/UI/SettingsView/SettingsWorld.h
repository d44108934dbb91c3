#pragma once

#include "Core/CoordinatorHarness.h"
#include "Core/LoginItem.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"
#include "Core/Updater.h"
#include "Core/UserDefaults.h"
#include "Platform/Clipboard/ClipboardHistory.h"
#include "Platform/Clipboard/Sim/SimClipboard.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "Support/TempFolder.h"
#include "UI/Controls/ModalDialog.h"
#include "UI/SettingsView/SettingsServices.h"
#include "UI/Trackpad/ShortcutsModel.h"
#include "UI/ViewTestSupport.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// Everything a settings page is built from, simulated: a store on a temporary file with a manual scheduler as
// its main queue and clock, a coordinator on the simulated desktop, the login item in a temporary folder, an
// in-memory clipboard history, scripted running applications and dialogs. It counts every real settings change.
struct SettingsWorld {
    SettingsWorld() {
        ModalDialog::setRunnerForTesting([this](QDialog& dialog) {
            dialogs.push_back(dialog.windowTitle());
            return answerDialog ? answerDialog(dialog) : int(QDialog::Rejected);
        });
        harness.start();
        writeWatch = store.subscribe([this](const Settings& s) { writes.push_back(s); });
    }
    ~SettingsWorld() { ModalDialog::setRunnerForTesting({}); }
    SettingsWorld(const SettingsWorld&) = delete;
    SettingsWorld& operator=(const SettingsWorld&) = delete;

    SettingsServices services() {
        SlotMenuServices menus;
        menus.shortcuts = &shortcuts;
        menus.facilities = [this] {
            auto facilities = EnumSet<DesktopFacility>::all();
            if (!appVolumeAvailable) {
                facilities.erase(DesktopFacility::appVolume);
            }
            return facilities;
        };
        menus.chooseApp = [this] { return chosenApp; };
        menus.recordKey = [] { return std::optional<KeyCombo>(); };
        menus.editFavourites = [](const std::vector<std::string>&) {
            return std::optional<std::vector<std::string>>();
        };
        return SettingsServices{
            .store = store,
            .coordinator = *harness.coordinator,
            .permission = permission,
            .login = login,
            .defaults = defaults,
            .history = history,
            .updater = Updater::shared(),
            .slotMenus = menus,
            .runningApps = [this] { return running; },
            .installedApp = [this](const std::string& id) -> std::optional<DesktopEntry> {
                const auto found = installed.find(id);
                return found == installed.end() ? std::nullopt : std::optional<DesktopEntry>(found->second);
            },
            .chooseExportFile = [this] { return exportTo; },
            .chooseImportFile = [this] { return importFrom; },
            .openTutorial = [this] { ++tutorialsOpened; },
        };
    }

    // Runs the store's pending work (the delayed save) and whatever the event loop holds.
    void settle(double seconds = 0.5) {
        drainEvents();
        main.advance(seconds);
        drainEvents();
    }

    TempFolder folder;
    ManualScheduler main{1000};
    SettingsStore store{folder / "Ferlune" / "settings.json", main, main};
    CoordinatorHarness harness;
    bool trusted = true;
    PermissionMonitor permission{[this] { return trusted; }, main};
    LoginItem login{folder / "autostart" / "org.ferlune.Ferlune.desktop", "/usr/bin/ferlune",
                    [](const std::string&) {}};
    MemoryUserDefaults defaults;
    SimClipboard clipboard;
    SimFrontApplication front;
    ClipboardHistory history{ClipboardHistory::Backends{.clipboard = clipboard,
                                                        .front = front,
                                                        .main = main,
                                                        .pinnedFile = folder / "Ferlune" / "pinned-clips.json",
                                                        .wallClock = [] { return 1700000000.0; }}};
    ShortcutsModel shortcuts{[](ShortcutsModel::Completion done) { done({}); }};

    bool appVolumeAvailable = true;
    std::optional<std::string> chosenApp;
    std::vector<RunningApp> running;
    std::map<std::string, DesktopEntry> installed;
    std::optional<std::filesystem::path> exportTo;
    std::optional<std::filesystem::path> importFrom;
    int tutorialsOpened = 0;
    // Titles of the dialogs run, in order; answerDialog decides each one's result.
    std::vector<QString> dialogs;
    std::function<int(QDialog&)> answerDialog;

    std::vector<Settings> writes;
    Subscription writeWatch;
};

} // namespace ferlune
