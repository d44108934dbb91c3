#pragma once

#include <filesystem>
#include <optional>

class QWidget;

namespace ferlune {

class SettingsStore;

// Where the user wants the settings written to or read from. The file dialogs stand behind it, so that tests can
// answer in their place.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // None when the user cancelled.
    virtual std::optional<std::filesystem::path> chooseExportFile() = 0;
    virtual std::optional<std::filesystem::path> chooseImportFile() = 0;
};

// The file dialogs, in front of the application: "Ferlune.ferlune" proposed for an export; an import accepts
// ".ferlune", Nesk's ".nesk" and plain JSON.
class DialogFileChooser final : public FileChooser {
public:
    explicit DialogFileChooser(QWidget* parent = nullptr) : parent_(parent) {}
    std::optional<std::filesystem::path> chooseExportFile() override;
    std::optional<std::filesystem::path> chooseImportFile() override;

private:
    QWidget* parent_;
};

// The settings window's export and import commands.
namespace SettingsTransfer {

// Writes the settings where the user chooses; cancelling and failures end silently.
void exportSettings(SettingsStore& store, FileChooser& chooser);
// Reads settings the user chooses. True when cancelled or imported; false when the file could not be read or
// decoded, and the settings are then unchanged (the window shows an alert).
bool importSettings(SettingsStore& store, FileChooser& chooser);

} // namespace SettingsTransfer

} // namespace ferlune
