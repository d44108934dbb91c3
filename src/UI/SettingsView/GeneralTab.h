#pragma once

#include "Platform/Concurrency/Published.h"
#include "SettingsServices.h"

#include <QString>
#include <QWidget>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ferlune {

class FormSection;
struct General;
struct MenuEntry;
class NativeMenuButton;
class ToggleSwitch;
struct Settings;

// What applies to the whole program: opening at login, the pauses, external trackpads, the panel's volume card,
// the tutorial, the guards and the paused applications, the settings file (export, import, undo, defaults), the
// permission and the version.
class GeneralTab : public QWidget {
    Q_OBJECT
public:
    explicit GeneralTab(SettingsServices services, QWidget* parent = nullptr);

    ToggleSwitch* loginSwitch() const { return login_; }
    ToggleSwitch* pauseSwitch() const { return paused_; }
    ToggleSwitch* externalSwitch() const { return external_; }
    ToggleSwitch* appVolumeSwitch() const { return appVolume_; }
    QPushButton* tutorialButton() const { return tutorial_; }
    ToggleSwitch* typingGuardSwitch() const { return typingGuard_; }
    ToggleSwitch* clickHeldSwitch() const { return clickHeld_; }
    NativeMenuButton* addPausedButton() const { return addPaused_; }
    // The bundle identifiers of the paused-application rows, in order.
    std::vector<std::string> pausedRows() const { return pausedShown_; }
    QWidget* pausedRow(const std::string& bundleID) const;
    QPushButton* exportButton() const { return export_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* restoreButton() const { return restore_; }
    QLabel* permissionLabel() const { return permissionText_; }
    QPushButton* permissionButton() const { return permissionButton_; }
    ToggleSwitch* updatesSwitch() const { return updates_; }
    QPushButton* checkNowButton() const { return checkNow_; }
    QLabel* versionLabel() const { return version_; }

    // The seconds since 1970 that name the copy of the settings made before an import or a restore.
    std::function<std::time_t()> now;

private:
    void buildMainSection(FormSection* main);
    void buildGuardsSection(FormSection* guards);
    // The running applications the guards' "+" menu offers to pause.
    std::vector<MenuEntry> pausedAppChoices();
    void buildFileSection(FormSection* file);
    void buildPermissionSection(FormSection* permission);
    void buildUpdatesSection(FormSection* updates);
    // A switch that writes `field` of the general settings.
    void connectToggle(ToggleSwitch* control, bool General::*field);
    // Follows the store, the login item and the permission, and shows them as they are now.
    void watchState();
    void refresh();
    void refreshPausedApps(const Settings& settings);
    void refreshPermission();
    void exportSettings();
    void importSettings();
    void restoreDefaults();
    // Keeps a copy of the current settings beside the settings file; false (after saying so) when none could be
    // written, and then nothing may replace them.
    bool keepCopy();
    void alert(const QString& title, const QString& message = {});

    SettingsServices services_;
    ToggleSwitch* login_;
    ToggleSwitch* paused_;
    ToggleSwitch* external_;
    ToggleSwitch* appVolume_;
    QPushButton* tutorial_;
    ToggleSwitch* typingGuard_;
    ToggleSwitch* clickHeld_;
    NativeMenuButton* addPaused_;
    QVBoxLayout* pausedList_;
    std::vector<std::string> pausedShown_;
    std::vector<QWidget*> pausedWidgets_;
    QPushButton* export_;
    QPushButton* import_;
    QPushButton* undo_;
    QPushButton* restore_;
    QLabel* permissionIcon_;
    QLabel* permissionText_;
    QPushButton* permissionButton_;
    ToggleSwitch* updates_;
    QLabel* version_;
    QPushButton* checkNow_;
    Subscription settingsWatch_;
    Subscription undoWatch_;
    Subscription loginWatch_;
    Subscription permissionWatch_;
};

} // namespace ferlune
