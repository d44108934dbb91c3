#include "SettingsWindow.h"

#include "Core/Updater.h"
#include "GestureCore/Uuid.h"
#include "SettingsTransfer.h"

#include <QApplication>

namespace ferlune::SettingsWindow {

EmptyClipboardHistory::EmptyClipboardHistory(Executor& main)
    : file_(std::filesystem::temp_directory_path() / ("ferlune-no-clips-" + Uuid::random().string()) /
            "pinned-clips.json"),
      history_(ClipboardHistory::Backends{clipboard_, front_, main, file_, {}}) {}

EmptyClipboardHistory::~EmptyClipboardHistory() {
    std::error_code ignored;
    std::filesystem::remove_all(file_.parent_path(), ignored);
}

SettingsServices services(Parts parts) {
    return SettingsServices{
        parts.store,
        parts.coordinator,
        parts.permission,
        parts.login,
        parts.defaults,
        parts.history,
        Updater::shared(),
        std::move(parts.slotMenus),
        std::move(parts.runningApps),
        std::move(parts.installedApp),
        [] { return DialogFileChooser(QApplication::activeWindow()).chooseExportFile(); },
        [] { return DialogFileChooser(QApplication::activeWindow()).chooseImportFile(); },
        std::move(parts.openTutorial),
    };
}

} // namespace ferlune::SettingsWindow
