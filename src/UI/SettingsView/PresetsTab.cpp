#include "PresetsTab.h"

#include "Core/SettingsStore.h"
#include "GroupedForm.h"
#include "PresetCard.h"
#include "UI/Controls/MenuEntry.h"
#include "UI/Controls/ModalDialog.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/NativeMenuButton.h"
#include "UI/Controls/SettingsEdit.h"
#include "UI/Controls/Style.h"
#include "UI/Trackpad/KeyCapture.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace ferlune {

namespace {

// The blank widgets that hold the empty columns of a short row of cards.
constexpr const char* emptyCellName = "emptyPresetCell";

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The rename alert: one name field, "Cancel" and "Rename".
class RenameDialog : public QDialog {
public:
    RenameDialog(const QString& current, QWidget* parent) : QDialog(parent) {
        setWindowTitle(PresetsTab::tr("Rename preset"));
        auto* layout = new QVBoxLayout(this);
        auto* heading = new QLabel(PresetsTab::tr("Rename preset"), this);
        heading->setFont(Style::font(Style::bodyPixels, QFont::Bold));
        layout->addWidget(heading);
        field = new QLineEdit(current, this);
        field->setPlaceholderText(PresetsTab::tr("Name"));
        field->setAccessibleName(PresetsTab::tr("Name"));
        layout->addWidget(field);
        auto* buttons = new QDialogButtonBox(this);
        buttons->addButton(PresetsTab::tr("Cancel"), QDialogButtonBox::RejectRole);
        buttons->addButton(PresetsTab::tr("Rename"), QDialogButtonBox::AcceptRole)->setDefault(true);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }
    QLineEdit* field;
};

int columnsFor(int width) {
    return std::max(1, (width + PresetsTab::columnSpacing) / (PresetCard::minimumWidth + PresetsTab::columnSpacing));
}

} // namespace

PresetsTab::PresetsTab(SettingsStore& store, QWidget* parent)
    : QWidget(parent), store_(store), newSymbol_(text(NamedPreset::defaultSymbol)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(18);
    // As narrow as one column: the grids' own minimum would hold the page at the width of the columns it has, and
    // a narrower window would scroll sideways instead of taking fewer columns.
    setMinimumWidth(PresetCard::minimumWidth + 8);

    builtInGrid_ = new QGridLayout;
    builtInGrid_->setHorizontalSpacing(columnSpacing);
    builtInGrid_->setVerticalSpacing(12);
    layout->addLayout(builtInGrid_);
    for (Presets::BuiltIn preset : allCases<Presets::BuiltIn>()) {
        auto* card = new PresetCard(title(preset), text(Presets::symbol(preset)), subtitle(preset), this);
        card->setSlotTable(Presets::slots(preset));
        connect(card, &PresetCard::clicked, this, [this, preset] {
            store_.applyPreset(Presets::slots(preset));
            refresh();
        });
        builtIn_.push_back(card);
    }

    layout->addWidget(FormText::headline(tr("My presets"), this));
    hint_ = new QLabel(tr("Set the edges the way you like in Gestures, then save them here."), this);
    hint_->setFont(Style::font(FormText::calloutPixels));
    hint_->setWordWrap(true);
    Style::setFaintText(hint_, Style::secondaryOpacity);
    layout->addWidget(hint_);
    customGrid_ = new QGridLayout;
    customGrid_->setHorizontalSpacing(columnSpacing);
    customGrid_->setVerticalSpacing(12);
    layout->addLayout(customGrid_);

    auto* saveRow = new QHBoxLayout;
    saveRow->setSpacing(8);
    symbolPicker_ = new NativeMenuButton(this);
    symbolPicker_->setTinted(true);
    symbolPicker_->setEntries([this] {
        std::vector<MenuEntry> entries;
        for (std::string_view name : Presets::customSymbols()) {
            const QString symbol = text(name);
            entries.push_back(MenuEntry::item(symbolName(symbol), symbol, symbol == newSymbol_, true, [this, symbol] {
                newSymbol_ = symbol;
                refreshSymbolPicker();
            }));
        }
        return entries;
    });
    name_ = new QLineEdit(this);
    name_->setPlaceholderText(tr("Name"));
    name_->setAccessibleName(tr("Name"));
    save_ = new QPushButton(tr("Save current as preset"), this);
    saveRow->addWidget(symbolPicker_);
    saveRow->addWidget(name_, 1);
    saveRow->addWidget(save_);
    layout->addLayout(saveRow);
    layout->addStretch(1);

    connect(name_, &QLineEdit::textChanged, this,
            [this](const QString& typed) { save_->setEnabled(PresetNamePrompt::trimmedName(typed).has_value()); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    save_->setEnabled(false);
    refreshSymbolPicker();

    settingsWatch_ = store_.subscribe([this](const Settings&) { refresh(); });
    refresh();
}

void PresetsTab::save() {
    const auto name = PresetNamePrompt::trimmedName(name_->text());
    if (!name) {
        return;
    }
    store_.saveCurrentPreset(name->toStdString(), newSymbol_.toStdString());
    name_->clear();
    refresh();
}

void PresetsTab::refreshSymbolPicker() {
    symbolPicker_->setTitle(symbolName(newSymbol_));
    symbolPicker_->setSymbol(newSymbol_);
    symbolPicker_->setAccessibilityLabel(tr("Icon") + QStringLiteral(": ") + symbolName(newSymbol_));
}

void PresetsTab::refresh() {
    const Settings& settings = store_.settings();
    const auto matching = Presets::matchingBuiltIn(settings.global);
    for (Presets::BuiltIn preset : allCases<Presets::BuiltIn>()) {
        builtIn_[indexOf(preset)]->setSelected(matching == preset);
    }
    rebuildCustomCards(settings);
    for (std::size_t i = 0; i < settings.customPresets.size(); ++i) {
        const NamedPreset& preset = settings.customPresets[i];
        PresetCard* card = custom_[i];
        card->setTitle(QString::fromStdString(preset.name));
        card->setSymbol(QString::fromStdString(preset.symbol));
        card->setSlotTable(preset.slots);
        card->setSelected(preset.matches(settings.global));
    }
    hint_->setVisible(settings.customPresets.empty());
    const int columns = columnsFor(width() - 8);
    if (columns != columns_) {
        columns_ = columns;
        layoutGrid(builtInGrid_, builtIn_);
        layoutGrid(customGrid_, custom_);
    }
}

void PresetsTab::rebuildCustomCards(const Settings& settings) {
    std::vector<Uuid> ids;
    for (const NamedPreset& preset : settings.customPresets) {
        ids.push_back(preset.id);
    }
    if (ids == customIds_) {
        return;
    }
    // Later, not now: the menu choice that changed the list may come from one of these cards.
    for (PresetCard* card : custom_) {
        customGrid_->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    custom_.clear();
    customMenus_.clear();
    customIds_ = ids;
    for (const NamedPreset& preset : settings.customPresets) {
        const Uuid id = preset.id;
        auto* card = new PresetCard(QString::fromStdString(preset.name), QString::fromStdString(preset.symbol),
                                    std::nullopt, this);
        connect(card, &PresetCard::clicked, this, [this, id] { apply(id); });
        auto* menu = new NativeMenuButton(card);
        menu->setSymbol(QStringLiteral("ellipsis.circle"));
        menu->setAccessibilityLabel(tr("Preset options"));
        menu->setEntries([this, id] { return customMenu(id); });
        menu->adjustSize();
        card->setCornerButton(menu);
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(card, &QWidget::customContextMenuRequested, menu, [menu, card](const QPoint& at) {
            menu->openMenu();
            if (QMenu* shown = menu->currentMenu()) {
                shown->move(card->mapToGlobal(at));
            }
        });
        custom_.push_back(card);
        customMenus_.push_back(menu);
    }
    columns_ = 0;
}

void PresetsTab::layoutGrid(QGridLayout* grid, const std::vector<PresetCard*>& cards) {
    for (PresetCard* card : cards) {
        grid->removeWidget(card);
    }
    // What holds the empty columns of a short first row, from the layout before.
    for (int i = grid->count() - 1; i >= 0; --i) {
        QWidget* held = grid->itemAt(i)->widget();
        if (held != nullptr && held->objectName() == QLatin1String(emptyCellName)) {
            grid->removeWidget(held);
            delete held;
        }
    }
    const int columns = std::max(1, columns_);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        grid->addWidget(cards[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    // An empty column takes no spacing: a row of fewer cards than columns would make them wider than the cards of
    // a full row. A blank widget holds each empty column of it.
    for (int c = static_cast<int>(cards.size()); c < columns; ++c) {
        auto* empty = new QWidget(this);
        empty->setObjectName(QLatin1String(emptyCellName));
        empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
        grid->addWidget(empty, 0, c);
    }
    // Columns of a wider layout before keep no share of the width.
    for (int c = 0; c < std::max(columns, grid->columnCount()); ++c) {
        grid->setColumnStretch(c, c < columns ? 1 : 0);
    }
}

void PresetsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int columns = columnsFor(event->size().width() - 8);
    if (columns != columns_) {
        columns_ = columns;
        layoutGrid(builtInGrid_, builtIn_);
        layoutGrid(customGrid_, custom_);
    }
}

NativeMenuButton* PresetsTab::menuButton(const Uuid& id) const {
    for (std::size_t i = 0; i < customIds_.size(); ++i) {
        if (customIds_[i] == id) {
            return customMenus_[i];
        }
    }
    return nullptr;
}

std::vector<MenuEntry> PresetsTab::customMenu(const Uuid& id) {
    std::vector<MenuEntry> icons;
    for (std::string_view name : Presets::customSymbols()) {
        const QString symbol = text(name);
        icons.push_back(
            MenuEntry::item(symbolName(symbol), symbol, false, true, [this, id, symbol] { setIcon(id, symbol); }));
    }
    MenuEntry remove =
        MenuEntry::item(tr("Delete preset"), QStringLiteral("trash"), false, true, [this, id] { this->remove(id); });
    return {
        MenuEntry::item(tr("Apply"), {}, false, true, [this, id] { apply(id); }),
        MenuEntry::item(tr("Update with current edges"), {}, false, true, [this, id] { update(id); }),
        MenuEntry::item(tr("Rename…"), {}, false, true, [this, id] { rename(id); }),
        MenuEntry::submenu(tr("Icon"), {}, false, std::move(icons)),
        MenuEntry::separator(),
        std::move(remove),
    };
}

void PresetsTab::apply(const Uuid& id) {
    const auto& presets = store_.settings().customPresets;
    const auto found = std::find_if(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == id; });
    if (found != presets.end()) {
        const NamedPreset preset = *found;
        store_.apply(preset);
    }
    refresh();
}

void PresetsTab::update(const Uuid& id) {
    editSettings(store_, [&id](Settings& s) {
        for (NamedPreset& preset : s.customPresets) {
            if (preset.id == id) {
                const NamedPreset capture = NamedPreset::capture(preset.name, preset.symbol, s);
                preset.slots = capture.slots;
                preset.commandLayer = capture.commandLayer;
                preset.controlLayer = capture.controlLayer;
                preset.flicks = capture.flicks;
                return;
            }
        }
    });
    refresh();
}

void PresetsTab::rename(const Uuid& id) {
    const auto& presets = store_.settings().customPresets;
    const auto found = std::find_if(presets.begin(), presets.end(), [&](const NamedPreset& p) { return p.id == id; });
    if (found == presets.end()) {
        return;
    }
    RenameDialog dialog(QString::fromStdString(found->name), this);
    if (ModalDialog::run(dialog) != QDialog::Accepted) {
        return;
    }
    const auto name = PresetNamePrompt::trimmedName(dialog.field->text());
    if (!name) {
        return;
    }
    // Looked up again: the settings may have changed while the alert was open.
    editSettings(store_, [&](Settings& s) {
        for (NamedPreset& preset : s.customPresets) {
            if (preset.id == id) {
                preset.name = name->toStdString();
                return;
            }
        }
    });
    refresh();
}

void PresetsTab::setIcon(const Uuid& id, const QString& symbol) {
    editSettings(store_, [&](Settings& s) {
        for (NamedPreset& preset : s.customPresets) {
            if (preset.id == id) {
                preset.symbol = symbol.toStdString();
                return;
            }
        }
    });
    refresh();
}

void PresetsTab::remove(const Uuid& id) {
    editSettings(store_, [&id](Settings& s) {
        std::erase_if(s.customPresets, [&](const NamedPreset& p) { return p.id == id; });
    });
    refresh();
}

} // namespace ferlune
