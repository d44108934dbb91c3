#include "GeneralTab.h"

#include "Core/AppIdentity.h"
#include "Core/Coordinator.h"
#include "Core/LoginItem.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsBackup.h"
#include "Core/SettingsStore.h"
#include "Core/Updater.h"
#include "GroupedForm.h"
#include "RunningApps.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/MenuEntry.h"
#include "UI/Controls/ModalDialog.h"
#include "UI/Controls/NativeMenuButton.h"
#include "UI/Controls/PublishedBinding.h"
#include "UI/Controls/SettingsEdit.h"
#include "UI/Controls/Style.h"
#include "UI/Controls/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ferlune {

namespace {

constexpr int rowSymbolSize = 16;

// The name of an installed application: its desktop entry's Name=, else the identifier itself.
QString applicationName(const std::optional<DesktopEntry>& entry, const std::string& bundleID) {
    return QString::fromStdString(entry && !entry->name.empty() ? entry->name : bundleID);
}

} // namespace

GeneralTab::GeneralTab(SettingsServices services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    layout->addWidget(form);
    buildMainSection(form->addSection());
    buildGuardsSection(form->addSection(tr("Avoid accidental gestures")));
    buildFileSection(form->addSection(tr("Settings file")));
    buildPermissionSection(form->addSection(tr("Permission")));
    buildUpdatesSection(form->addSection(tr("Updates")));
    form->finish();
    watchState();
}

void GeneralTab::buildMainSection(FormSection* main) {
    login_ = main->addToggle(tr("Open at login"));
    paused_ = main->addToggle(tr("Pause all edges"));
    external_ = main->addToggle(tr("Also use external trackpads"));
    appVolume_ = main->addToggle(tr("Volume per app in the panel (experimental)"));
    appVolume_->setToolTip(tr("Needs a PulseAudio or PipeWire sound server. Ferlune only lowers the volume of an "
                              "app's own sound streams."));
    tutorial_ = new QPushButton(tr("Show the tutorial again"));
    auto* tutorialRow = new QWidget;
    auto* tutorialLayout = new QHBoxLayout(tutorialRow);
    tutorialLayout->setContentsMargins(0, 0, 0, 0);
    tutorialLayout->addWidget(tutorial_);
    tutorialLayout->addStretch(1);
    main->addRow(tutorialRow);

    connectToggle(paused_, &General::paused);
    connectToggle(external_, &General::externalTrackpads);
    connectToggle(appVolume_, &General::appVolumePanel);
    connect(login_, &QAbstractButton::clicked, this, [this](bool on) {
        services_.login.set(on);
        refresh();
    });
    connect(tutorial_, &QPushButton::clicked, this, [this] {
        if (services_.openTutorial) {
            services_.openTutorial();
        }
    });
}

void GeneralTab::buildGuardsSection(FormSection* guards) {
    typingGuard_ = guards->addToggle(tr("Ignore edges while typing"));
    clickHeld_ = guards->addToggle(tr("Ignore edges while a button is held"));
    addPaused_ = new NativeMenuButton;
    addPaused_->setSymbol(QStringLiteral("plus"));
    addPaused_->setAccessibilityLabel(tr("Add app"));
    guards->addLabelled(tr("Paused in these apps"), addPaused_);
    auto* pausedBlock = new QWidget;
    pausedList_ = new QVBoxLayout(pausedBlock);
    pausedList_->setContentsMargins(0, 0, 0, 0);
    pausedList_->setSpacing(4);
    guards->addRow(pausedBlock);

    connectToggle(typingGuard_, &General::typingGuard);
    connectToggle(clickHeld_, &General::ignoreWhileClickHeld);
    addPaused_->setEntries([this] { return pausedAppChoices(); });
}

std::vector<MenuEntry> GeneralTab::pausedAppChoices() {
    std::vector<MenuEntry> entries;
    for (const RunningApp& app :
         runningAppChoices(services_.runningApps ? services_.runningApps() : std::vector<RunningApp>{})) {
        const std::string bundleID = *app.bundleIdentifier;
        entries.push_back(MenuEntry::item(
            QString::fromStdString(app.localizedName.value_or(bundleID)), {}, false, true, [this, bundleID] {
                const auto& paused = services_.store.settings().general.pausedApps;
                if (std::find(paused.begin(), paused.end(), bundleID) == paused.end()) {
                    editSettings(services_.store, [&](Settings& s) { s.general.pausedApps.push_back(bundleID); });
                }
                refresh();
            }));
    }
    return entries;
}

void GeneralTab::buildFileSection(FormSection* file) {
    auto* fileRow = new QWidget;
    auto* fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    export_ = new QPushButton(tr("Export…"));
    import_ = new QPushButton(tr("Import…"));
    undo_ = new QPushButton(tr("Undo last change"));
    restore_ = new QPushButton(tr("Restore defaults"));
    Style::setToneText(restore_, Style::Tone::danger);
    fileLayout->addWidget(export_);
    fileLayout->addWidget(import_);
    fileLayout->addStretch(1);
    fileLayout->addWidget(undo_);
    fileLayout->addWidget(restore_);
    file->addRow(fileRow);

    connect(export_, &QPushButton::clicked, this, [this] { exportSettings(); });
    connect(import_, &QPushButton::clicked, this, [this] { importSettings(); });
    connect(undo_, &QPushButton::clicked, this, [this] {
        services_.store.undo();
        refresh();
    });
    connect(restore_, &QPushButton::clicked, this, [this] { restoreDefaults(); });
}

void GeneralTab::buildPermissionSection(FormSection* permission) {
    auto* permissionRow = new QWidget;
    auto* permissionLayout = new QHBoxLayout(permissionRow);
    permissionLayout->setContentsMargins(0, 0, 0, 0);
    permissionIcon_ = new QLabel;
    permissionText_ = new QLabel;
    permissionButton_ = new QPushButton(tr("Open Setup Help"));
    permissionLayout->addWidget(permissionIcon_);
    permissionLayout->addWidget(permissionText_);
    permissionLayout->addStretch(1);
    permissionLayout->addWidget(permissionButton_);
    permission->addRow(permissionRow);
    permission->addCaption(tr("Ferlune reads finger positions only while you touch, never stores them, never reads "
                              "what you type and sends nothing over the network."));

    connect(permissionButton_, &QPushButton::clicked, this, [this] { services_.permission.openSettings(); });
}

void GeneralTab::buildUpdatesSection(FormSection* updates) {
    updates_ = updates->addToggle(tr("Check for updates automatically"));
    auto* versionRow = new QWidget;
    auto* versionLayout = new QHBoxLayout(versionRow);
    versionLayout->setContentsMargins(0, 0, 0, 0);
    version_ = FormText::caption(
        tr("Ferlune %1").arg(QString::fromUtf8(appVersion.data(), static_cast<qsizetype>(appVersion.size()))));
    version_->setWordWrap(false);
    checkNow_ = new QPushButton(tr("Check now"));
    versionLayout->addWidget(version_);
    versionLayout->addStretch(1);
    versionLayout->addWidget(checkNow_);
    updates->addRow(versionRow);
    // Ferlune is installed and updated by the package manager: there is no updater to drive.
    updates_->setEnabled(services_.updater.hasController());
    checkNow_->setEnabled(services_.updater.hasController());
    if (!services_.updater.hasController()) {
        updates->addCaption(tr("Ferlune does not update itself: new versions come with your package manager, or "
                               "with a new build from its source."));
    }
}

void GeneralTab::connectToggle(ToggleSwitch* control, bool General::*field) {
    connect(control, &QAbstractButton::clicked, this, [this, field](bool on) {
        editSettings(services_.store, [field, on](Settings& s) { s.general.*field = on; });
        refresh();
    });
}

void GeneralTab::watchState() {
    settingsWatch_ = services_.store.subscribe([this](const Settings&) { refresh(); });
    undoWatch_ = services_.store.subscribeUndo([this](const std::optional<Settings>&) { refresh(); });
    loginWatch_ = services_.login.state.subscribe([this](LoginItem::State) { refresh(); });
    permissionWatch_ = services_.permission.trusted.subscribe([this](bool) { refreshPermission(); });
    keepSubscription(this,
                     services_.coordinator.touchStatus.subscribe([this](TouchInput::Status) { refreshPermission(); }));

    // The autostart entry may have been changed meanwhile, by hand or by another copy.
    services_.login.refresh();
    refresh();
    // Its colours follow the surface it is drawn on, light or dark.
    Style::followPalette(permissionIcon_, [this] { refreshPermission(); });
}

QWidget* GeneralTab::pausedRow(const std::string& bundleID) const {
    for (std::size_t i = 0; i < pausedShown_.size(); ++i) {
        if (pausedShown_[i] == bundleID) {
            return pausedWidgets_[i];
        }
    }
    return nullptr;
}

void GeneralTab::refresh() {
    const Settings& settings = services_.store.settings();
    const General& general = settings.general;
    const LoginItem::State login = services_.login.state.value();
    {
        const QSignalBlocker b1(login_);
        const QSignalBlocker b2(paused_);
        const QSignalBlocker b3(external_);
        const QSignalBlocker b4(appVolume_);
        const QSignalBlocker b5(typingGuard_);
        const QSignalBlocker b6(clickHeld_);
        const QSignalBlocker b7(updates_);
        login_->setChecked(login == LoginItem::State::enabled || login == LoginItem::State::needsApproval);
        login_->setEnabled(login != LoginItem::State::unavailable);
        paused_->setChecked(general.paused);
        external_->setChecked(general.externalTrackpads);
        appVolume_->setChecked(general.appVolumePanel);
        const auto& facilities = services_.slotMenus.facilities;
        appVolume_->setEnabled(!facilities || facilities().contains(DesktopFacility::appVolume));
        typingGuard_->setChecked(general.typingGuard);
        clickHeld_->setChecked(general.ignoreWhileClickHeld);
        updates_->setChecked(services_.updater.automaticallyChecks.value());
    }
    undo_->setEnabled(services_.store.undoValue().has_value());
    refreshPausedApps(settings);
}

void GeneralTab::refreshPausedApps(const Settings& settings) {
    const std::vector<std::string>& paused = settings.general.pausedApps;
    if (paused == pausedShown_) {
        return;
    }
    // Later, not now: the click that changed the list may come from one of these rows.
    for (QWidget* row : pausedWidgets_) {
        pausedList_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    pausedWidgets_.clear();
    pausedShown_ = paused;
    for (const std::string& bundleID : paused) {
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        const auto entry = services_.installedApp ? services_.installedApp(bundleID) : std::nullopt;
        rowLayout->addWidget(appIconView(entry, row));
        rowLayout->addWidget(FormText::body(applicationName(entry, bundleID)));
        rowLayout->addStretch(1);
        auto* remove = new QToolButton;
        remove->setAutoRaise(true);
        remove->setIcon(
            IconProvider::symbolIcon(QStringLiteral("xmark.circle.fill"), Style::secondary(), rowSymbolSize));
        remove->setIconSize(QSize(rowSymbolSize, rowSymbolSize));
        remove->setAccessibleName(tr("Remove app"));
        rowLayout->addWidget(remove);
        connect(remove, &QToolButton::clicked, this, [this, bundleID] {
            editSettings(services_.store, [&](Settings& s) { std::erase(s.general.pausedApps, bundleID); });
            refresh();
        });
        pausedList_->addWidget(row);
        pausedWidgets_.push_back(row);
    }
}

void GeneralTab::refreshPermission() {
    const bool trusted = services_.permission.trusted.value();
    // Access to no trackpad is no access worth calling allowed.
    const bool noTrackpad = services_.coordinator.touchStatus.value() == TouchInput::Status::noTrackpad;
    const bool fine = trusted && !noTrackpad;
    const QColor color =
        Style::toneGraphic(fine ? Style::Tone::success : Style::Tone::warning, Style::surface(permissionIcon_));
    permissionText_->setText(noTrackpad ? tr("Trackpad and input access: no trackpad found")
                             : trusted  ? tr("Trackpad and input access: allowed")
                                        : tr("Trackpad and input access: not allowed"));
    permissionIcon_->setPixmap(IconProvider::symbol(fine ? QStringLiteral("checkmark.seal.fill")
                                                         : QStringLiteral("exclamationmark.triangle.fill"),
                                                    rowSymbolSize, color, permissionIcon_->devicePixelRatioF()));
}

void GeneralTab::exportSettings() {
    const auto file = services_.chooseExportFile ? services_.chooseExportFile() : std::nullopt;
    if (!file) {
        return;
    }
    // A file is written only into a folder that exists: the save panel never offers another, and a path made up
    // elsewhere must not create folders behind the user's back.
    std::error_code error;
    if (!std::filesystem::is_directory(file->parent_path().empty() ? "." : file->parent_path(), error) ||
        !services_.store.exportSettings(*file)) {
        alert(tr("The settings could not be written to that file."));
    }
}

void GeneralTab::importSettings() {
    const auto file = services_.chooseImportFile ? services_.chooseImportFile() : std::nullopt;
    if (!file) {
        return;
    }
    // An import replaces everything, so the settings it replaces are kept first; a failed import removes the
    // copy again, since nothing was replaced.
    const auto copy = SettingsBackup::save(services_.store.settings(), services_.store.fileURL(), now);
    if (!copy) {
        alert(tr("Your current settings could not be kept aside, so nothing was imported."));
        return;
    }
    if (services_.store.importSettings(*file) != SettingsStore::ImportResult::imported) {
        std::error_code ignored;
        std::filesystem::remove(*copy, ignored);
        alert(tr("That file could not be read. Your settings were not changed."));
    }
    refresh();
}

void GeneralTab::restoreDefaults() {
    if (!SettingsBackup::save(services_.store.settings(), services_.store.fileURL(), now)) {
        alert(tr("Your current settings could not be kept aside, so the defaults were not restored."));
        return;
    }
    services_.store.setSettings(Settings());
    refresh();
}

void GeneralTab::alert(const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Ok, this);
    box.setInformativeText(message);
    ModalDialog::run(box);
}

} // namespace ferlune
