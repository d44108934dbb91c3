#include "SettingsTransfer.h"

#include "Core/SettingsStore.h"

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

namespace ferlune {

namespace {

std::optional<std::filesystem::path> chosen(const QString& file) {
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(file.toStdString());
}

} // namespace

std::optional<std::filesystem::path> DialogFileChooser::chooseExportFile() {
    if (parent_ != nullptr) {
        parent_->activateWindow();
    }
    QFileDialog dialog(parent_, QObject::tr("Export Settings"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QObject::tr("Ferlune settings (*.ferlune)")});
    dialog.setDefaultSuffix(QStringLiteral("ferlune"));
    dialog.selectFile(QStringLiteral("Ferlune.ferlune"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return chosen(dialog.selectedFiles().first());
}

std::optional<std::filesystem::path> DialogFileChooser::chooseImportFile() {
    if (parent_ != nullptr) {
        parent_->activateWindow();
    }
    QFileDialog dialog(parent_, QObject::tr("Import Settings"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QObject::tr("Settings (*.ferlune *.nesk *.json)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return chosen(dialog.selectedFiles().first());
}

namespace SettingsTransfer {

void exportSettings(SettingsStore& store, FileChooser& chooser) {
    if (const auto file = chooser.chooseExportFile()) {
        store.exportSettings(*file);
    }
}

bool importSettings(SettingsStore& store, FileChooser& chooser) {
    const auto file = chooser.chooseImportFile();
    if (!file) {
        return true;
    }
    return store.importSettings(*file) == SettingsStore::ImportResult::imported;
}

} // namespace SettingsTransfer

} // namespace ferlune
