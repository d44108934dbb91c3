#include "AppsTab.h"

#include "Core/SettingsStore.h"
#include "GroupedForm.h"
#include "RunningApps.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/MenuEntry.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/NativeMenuButton.h"
#include "UI/Controls/SettingsEdit.h"
#include "UI/Controls/Style.h"
#include "UI/Controls/ToggleSwitch.h"
#include "UI/Trackpad/SlotMenu.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace ferlune {

namespace {

constexpr int listMinimum = 190;
constexpr int listMaximum = 230;
constexpr int formMinimum = 340;
constexpr int menuWidth = 220;
constexpr int iconSize = 18;
constexpr int idRole = Qt::UserRole;

const AppProfile* findProfile(const Settings& settings, const Uuid& id) {
    const auto found = std::find_if(settings.apps.begin(), settings.apps.end(),
                                    [&](const AppProfile& profile) { return profile.id == id; });
    return found == settings.apps.end() ? nullptr : &*found;
}

} // namespace

std::optional<DesktopEntry> AppsTab::installed(const std::string& bundleID) const {
    return services_.installedApp ? services_.installedApp(bundleID) : std::nullopt;
}

AppsTab::AppsTab(SettingsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), store_(services_.store) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    layout->addWidget(split);

    auto* left = new QWidget(split);
    left->setMinimumWidth(listMinimum);
    left->setMaximumWidth(listMaximum);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(8);
    list_ = new QListWidget(left);
    list_->setIconSize(QSize(iconSize, iconSize));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    leftLayout->addWidget(list_, 1);
    auto* bar = new QHBoxLayout;
    addButton_ = new NativeMenuButton(left);
    addButton_->setSymbol(QStringLiteral("plus"));
    addButton_->setAccessibilityLabel(tr("Add app"));
    addButton_->setEntries([this] { return addMenu(); });
    remove_ = new QToolButton(left);
    remove_->setAutoRaise(true);
    remove_->setIcon(IconProvider::symbolIcon(QStringLiteral("minus"), Style::primary(), 14));
    remove_->setIconSize(QSize(14, 14));
    remove_->setAccessibleName(tr("Remove app"));
    remove_->setToolTip(tr("Remove app"));
    bar->addWidget(addButton_);
    bar->addWidget(remove_);
    bar->addStretch(1);
    leftLayout->addLayout(bar);

    pane_ = new QStackedWidget(split);
    pane_->setMinimumWidth(formMinimum);
    hint_ = new QWidget(pane_);
    auto* hintLayout = new QVBoxLayout(hint_);
    hintLayout->addStretch(1);
    auto* hintSymbol = new QLabel(hint_);
    hintSymbol->setPixmap(IconProvider::symbol(QStringLiteral("square.grid.2x2"), 34, Style::secondary(),
                                               hintSymbol->devicePixelRatioF()));
    hintSymbol->setAlignment(Qt::AlignCenter);
    auto* hintText = new QLabel(tr("Pick an app to give it its own edges. Edges left on “As usual” keep the global "
                                   "action."),
                                hint_);
    hintText->setWordWrap(true);
    hintText->setAlignment(Qt::AlignCenter);
    Style::setFaintText(hintText, Style::secondaryOpacity);
    hintLayout->addWidget(hintSymbol);
    hintLayout->addSpacing(8);
    hintLayout->addWidget(hintText);
    hintLayout->addStretch(1);
    pane_->addWidget(hint_);
    buildForm();
    pane_->addWidget(form_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);

    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item != nullptr) {
            select(Uuid::parse(item->data(idRole).toString().toStdString()));
        }
    });
    connect(remove_, &QToolButton::clicked, this, [this] { removeSelected(); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { colourRows(); });
    Style::followPalette(list_, [this] { colourRows(); });

    // A page shown anew starts on the first profile.
    if (!store_.settings().apps.empty()) {
        selection_ = store_.settings().apps.front().id;
    }
    settingsWatch_ = store_.subscribe([this](const Settings&) { refresh(); });
    refresh();
}

void AppsTab::buildForm() {
    form_ = new QWidget(pane_);
    auto* formLayout = new QVBoxLayout(form_);
    formLayout->setContentsMargins(0, 0, 0, 0);
    auto* groups = new GroupedForm(form_);
    groups->layout()->setContentsMargins(14, 0, 0, 0);
    formLayout->addWidget(groups);

    auto* top = groups->addSection();
    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    formIcon_ = new QWidget(header);
    formIcon_->setFixedSize(iconSize, iconSize);
    new QHBoxLayout(formIcon_);
    formIcon_->layout()->setContentsMargins(0, 0, 0, 0);
    formName_ = FormText::headline({}, header);
    headerLayout->addWidget(formIcon_);
    headerLayout->addWidget(formName_, 1);
    top->addRow(header);
    enabled_ = top->addToggle(tr("Use these edges"));
    bundle_ = FormText::caption({});
    bundle_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    top->addRow(bundle_);

    auto addRows = [this](FormSection* section, const auto& slots) {
        for (Slot slot : slots) {
            auto* menu = new SlotMenu(slot, services_.slotMenus);
            menu->setInProfile(true);
            menu->setMaximumWidth(menuWidth);
            auto* holder = new QWidget;
            // At most as wide as a chooser may be, and narrower where the pane is: the chooser then shortens its
            // title, rather than being cut off at the pane's edge beside a long corner's name.
            holder->setMaximumWidth(menuWidth);
            auto* holderLayout = new QHBoxLayout(holder);
            holderLayout->setContentsMargins(0, 0, 0, 0);
            holderLayout->addStretch(1);
            holderLayout->addWidget(menu);
            section->addLabelled(title(slot), holder);
            overrides_[indexOf(slot)] = menu;
            menu->setOnChange([this, slot](const ActionConfig& config) {
                // The profile is named by its identifier, never by where it stood when the form was built.
                if (selection_) {
                    store_.setOverride(*selection_, slot, config);
                }
                refresh();
            });
        }
    };
    addRows(groups->addSection(tr("Edges")), edgeSlots());
    addRows(groups->addSection(tr("Corners")), cornerSlots());
    groups->finish();

    connect(enabled_, &QAbstractButton::clicked, this, [this](bool on) {
        if (selection_) {
            const Uuid id = *selection_;
            editSettings(store_, [&](Settings& s) {
                for (AppProfile& profile : s.apps) {
                    if (profile.id == id) {
                        profile.enabled = on;
                        return;
                    }
                }
            });
        }
        refresh();
    });
}

std::vector<MenuEntry> AppsTab::addMenu() {
    std::vector<MenuEntry> running;
    for (const RunningApp& app :
         runningAppChoices(services_.runningApps ? services_.runningApps() : std::vector<RunningApp>{})) {
        const std::string bundleID = *app.bundleIdentifier;
        const std::string name = app.localizedName.value_or(bundleID);
        running.push_back(MenuEntry::item(QString::fromStdString(name), {}, false, true,
                                          [this, bundleID, name] { add(bundleID, name); }));
    }
    return {
        MenuEntry::item(tr("Add App…"), {}, false, true, [this] { addFromChooser(); }),
        MenuEntry::submenu(tr("Add a Running App"), {}, false, std::move(running)),
    };
}

void AppsTab::add(const std::string& bundleID, const std::string& name) {
    store_.addProfile(bundleID, name);
    std::optional<Uuid> added;
    for (const AppProfile& profile : store_.settings().apps) {
        if (profile.bundleID == bundleID) {
            added = profile.id;
            break;
        }
    }
    selection_ = added;
    refresh();
}

void AppsTab::addFromChooser() {
    if (!services_.slotMenus.chooseApp) {
        return;
    }
    const auto url = services_.slotMenus.chooseApp();
    const auto bundleID = url ? bundleIDOf(*url) : std::nullopt;
    if (!bundleID) {
        return;
    }
    const QString name = applicationName(QString::fromStdString(*url));
    add(*bundleID, name.isEmpty() ? *bundleID : name.toStdString());
}

std::optional<std::string> AppsTab::bundleIDOf(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || !parsed.isLocalFile()) {
        return std::nullopt;
    }
    const QString file = QFileInfo(parsed.toLocalFile()).fileName();
    const QString suffix = QStringLiteral(".desktop");
    if (!file.endsWith(suffix) || file.size() == suffix.size()) {
        return std::nullopt;
    }
    return file.chopped(suffix.size()).toStdString();
}

void AppsTab::select(std::optional<Uuid> id) {
    selection_ = std::move(id);
    refresh();
}

void AppsTab::removeSelected() {
    if (selection_) {
        const Uuid id = *selection_;
        editSettings(store_, [&](Settings& s) {
            std::erase_if(s.apps, [&](const AppProfile& profile) { return profile.id == id; });
        });
    }
    selection_.reset();
    refresh();
}

void AppsTab::refresh() {
    const Settings& settings = store_.settings();
    rebuildList(settings);
    remove_->setEnabled(selection_.has_value());
    showForm(settings);
}

void AppsTab::rebuildList(const Settings& settings) {
    std::vector<Uuid> ids;
    for (const AppProfile& profile : settings.apps) {
        ids.push_back(profile.id);
    }
    const QSignalBlocker blocker(list_);
    if (ids != listed_) {
        listed_ = ids;
        list_->clear();
        rows_.clear();
        for (const AppProfile& profile : settings.apps) {
            auto* item = new QListWidgetItem(list_);
            item->setData(idRole, QString::fromStdString(profile.id.string()));
            auto* row = new QWidget;
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(6, 3, 6, 3);
            rowLayout->addWidget(appIconView(installed(profile.bundleID), row));
            auto* name = new QLabel(row);
            auto* check = new QLabel(row);
            check->setAccessibleName(tr("On"));
            rowLayout->addWidget(name, 1);
            rowLayout->addWidget(check);
            item->setSizeHint(row->sizeHint());
            list_->setItemWidget(item, row);
            rows_.push_back({name, check});
        }
    }
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const AppProfile& profile = settings.apps[row];
        rows_[row].name->setText(QString::fromStdString(profile.name));
        rows_[row].check->setVisible(profile.enabled);
        QListWidgetItem* item = list_->item(static_cast<int>(row));
        item->setData(Qt::AccessibleTextRole, QString::fromStdString(profile.name));
        if (selection_ && profile.id == *selection_) {
            list_->setCurrentItem(item);
        }
    }
    if (!selection_ || findProfile(settings, *selection_) == nullptr) {
        list_->setCurrentItem(nullptr);
        list_->clearSelection();
    }
    colourRows();
}

void AppsTab::colourRows() {
    const QPalette palette = list_->palette();
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const QListWidgetItem* item = list_->item(static_cast<int>(row));
        const bool selected = item != nullptr && item->isSelected();
        QPalette namePalette = rows_[row].name->palette();
        namePalette.setColor(QPalette::WindowText,
                             palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        rows_[row].name->setPalette(namePalette);
        // On the selection the tick takes the selection's text colour, as the name does: green on the highlight
        // would barely show.
        const QColor tick = selected ? palette.color(QPalette::HighlightedText)
                                     : Style::toneGraphic(Style::Tone::success, palette.color(QPalette::Base));
        QLabel* check = rows_[row].check;
        check->setPixmap(
            IconProvider::symbol(QStringLiteral("checkmark.circle.fill"), 14, tick, check->devicePixelRatioF()));
    }
}

bool AppsTab::rowShowsOn(const Uuid& id) const {
    for (std::size_t row = 0; row < listed_.size(); ++row) {
        if (listed_[row] == id) {
            return !rows_[row].check->isHidden();
        }
    }
    return false;
}

void AppsTab::showForm(const Settings& settings) {
    const AppProfile* profile = selection_ ? findProfile(settings, *selection_) : nullptr;
    if (profile == nullptr) {
        pane_->setCurrentWidget(hint_);
        return;
    }
    pane_->setCurrentWidget(form_);
    if (formBundle_ != profile->bundleID || formIcon_->layout()->count() == 0) {
        formBundle_ = profile->bundleID;
        while (QLayoutItem* item = formIcon_->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        formIcon_->layout()->addWidget(appIconView(installed(profile->bundleID), formIcon_));
    }
    formName_->setText(QString::fromStdString(profile->name));
    bundle_->setText(QString::fromStdString(profile->bundleID));
    {
        const QSignalBlocker blocker(enabled_);
        enabled_->setChecked(profile->enabled);
    }
    for (Slot slot : allCases<Slot>()) {
        const ActionConfig* config = profile->overrides.find(slot);
        overrides_[indexOf(slot)]->setConfig(config != nullptr ? *config : ActionConfig::asUsual());
    }
}

} // namespace ferlune
