#include "SettingsWindow.h"

#include "Core/Updater.h"
#include "GestureCore/Uuid.h"

#include <QApplication>
#include <QFileDialog>

namespace ferlune::SettingsWindow {

namespace {

std::optional<std::filesystem::path> chosen(const QString& file) {
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(file.toStdString());
}

} // namespace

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
        [] {
            return chosen(QFileDialog::getSaveFileName(
                QApplication::activeWindow(), QApplication::translate("SettingsWindow", "Export Settings"),
                QStringLiteral("Ferlune.ferlune"),
                QApplication::translate("SettingsWindow", "Ferlune settings (*.ferlune);;JSON (*.json)")));
        },
        [] {
            return chosen(QFileDialog::getOpenFileName(
                QApplication::activeWindow(), QApplication::translate("SettingsWindow", "Import Settings"), QString(),
                QApplication::translate("SettingsWindow", "Settings (*.ferlune *.json *.nesk);;All files (*)")));
        },
        std::move(parts.openTutorial),
    };
}

} // namespace ferlune::SettingsWindow
