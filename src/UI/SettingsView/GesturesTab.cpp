#include "GesturesTab.h"

#include "Core/Coordinator.h"
#include "Core/SettingsStore.h"
#include "GroupedForm.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/SettingsEdit.h"
#include "UI/Controls/Style.h"
#include "UI/Controls/ToggleSwitch.h"
#include "UI/Controls/WheelGuard.h"
#include "UI/Trackpad/SlotMenu.h"
#include "UI/Trackpad/TrackpadEditor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace ferlune {

namespace {

constexpr int firstKeyWidth = 160;
constexpr int secondKeyWidth = 180;
constexpr int flickMenuWidth = 260;

Slot slotOf(Edge edge) {
    return slotFor(edge);
}

} // namespace

GesturesTab::GesturesTab(SettingsStore& store, Coordinator& coordinator, const SlotMenuServices& slotMenus,
                         QWidget* parent)
    : QWidget(parent), store_(store) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    layout->addWidget(form);

    auto* editing = form->addSection(
        {}, tr("Edges: slide along. Corners: double-tap. Normal is what they always do; with a key held, the edges "
               "can do something else."));
    editor_ = new TrackpadEditor(store, coordinator.live, std::nullopt, std::nullopt, Layer::base, slotMenus);
    auto* editorFrame = new QWidget;
    auto* editorLayout = new QVBoxLayout(editorFrame);
    editorLayout->setContentsMargins(0, 6, 0, 6);
    editorLayout->addWidget(editor_);
    editing->addRow(editorFrame);

    auto* keys = form->addSection(
        tr("Modifier keys"),
        tr("Hold the key when you start sliding. Choose what each edge does with the tabs above the drawing."));
    layers_ = keys->addToggle(tr("Different actions while holding a key"));
    keyRow_ = new QWidget;
    auto* keyLayout = new QHBoxLayout(keyRow_);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    keyLayout->addWidget(FormText::body(tr("Keys"), keyRow_));
    keyLayout->addStretch(1);
    firstKey_ = new QComboBox(keyRow_);
    firstKey_->setAccessibleName(tr("First key"));
    ignoreWheelUnlessFocused(firstKey_);
    firstKey_->setFixedWidth(firstKeyWidth);
    secondKey_ = new QComboBox(keyRow_);
    secondKey_->setAccessibleName(tr("Second key"));
    ignoreWheelUnlessFocused(secondKey_);
    secondKey_->setFixedWidth(secondKeyWidth);
    fillKeys(firstKey_);
    fillKeys(secondKey_);
    keyLayout->addWidget(firstKey_);
    keyLayout->addWidget(secondKey_);
    keys->addRow(keyRow_);
    optionNote_ = keys->addCaption(tr("Alt now switches layer, so fine steps with Alt are off."));
    Style::setToneText(optionNote_, Style::Tone::warning);

    auto* flickSection = form->addSection(
        tr("Quick flick toward the middle (experimental)"),
        tr("Start on the edge and flick quickly toward the middle. A slower movement moves the pointer as usual. "
           "Leave Off if it gets in the way."));
    for (Edge edge : allCases<Edge>()) {
        auto* menu = new SlotMenu(slotOf(edge), slotMenus);
        menu->setKinds(flickKinds());
        menu->setMaximumWidth(flickMenuWidth);
        menu->setOnChange([this, edge](const ActionConfig& config) { setFlick(edge, config); });
        flicks_[indexOf(edge)] = menu;
        auto* holder = new QWidget;
        holder->setFixedWidth(flickMenuWidth);
        auto* holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->addStretch(1);
        holderLayout->addWidget(menu);
        flickSection->addLabelled(title(slotOf(edge)), holder);
    }
    form->finish();

    connect(layers_, &QAbstractButton::clicked, this, [this](bool on) {
        editSettings(store_, [on](Settings& s) { s.general.modifierLayers = on; });
        refresh();
    });
    connect(firstKey_, &QComboBox::activated, this, [this](int index) {
        const auto key = static_cast<ModifierKey>(firstKey_->itemData(index).toInt());
        editSettings(store_, [key](Settings& s) { s.general.layerKey1 = key; });
        refresh();
    });
    connect(secondKey_, &QComboBox::activated, this, [this](int index) {
        const auto key = static_cast<ModifierKey>(secondKey_->itemData(index).toInt());
        editSettings(store_, [key](Settings& s) { s.general.layerKey2 = key; });
        refresh();
    });

    settingsWatch_ = store_.subscribe([this](const Settings&) { refresh(); });
    refresh();
}

void GesturesTab::setFlick(Edge edge, const ActionConfig& config) {
    const auto kinds = flickKinds();
    const bool keep = config.isActive() && std::find(kinds.begin(), kinds.end(), config.kind) != kinds.end();
    editSettings(store_, [&](Settings& s) {
        if (keep) {
            s.flicks.set(edge, config);
        } else {
            // An edge without a flick has no entry at all, never a stored empty action.
            s.flicks.erase(edge);
        }
    });
    refresh();
}

void GesturesTab::fillKeys(QComboBox* picker) {
    for (ModifierKey key : allCases<ModifierKey>()) {
        picker->addItem(modifierName(key), static_cast<int>(indexOf(key)));
    }
}

void GesturesTab::showKeys(QComboBox* picker, ModifierKey current, ModifierKey other) {
    const QSignalBlocker blocker(picker);
    auto* model = qobject_cast<QStandardItemModel*>(picker->model());
    auto* list = qobject_cast<QListView*>(picker->view());
    for (ModifierKey key : allCases<ModifierKey>()) {
        // The function key never reaches an X11 program, so it cannot switch a layer here: it is not offered, and
        // shown only while a settings file still names it.
        const bool usable = key != ModifierKey::function && key != other;
        const int row = static_cast<int>(indexOf(key));
        model->item(row)->setEnabled(usable);
        if (list != nullptr) {
            list->setRowHidden(row, key == ModifierKey::function && current != ModifierKey::function);
        }
    }
    picker->setCurrentIndex(static_cast<int>(indexOf(current)));
}

void GesturesTab::refresh() {
    const Settings& settings = store_.settings();
    const General& general = settings.general;
    {
        const QSignalBlocker blocker(layers_);
        layers_->setChecked(general.modifierLayers);
    }
    keyRow_->setVisible(general.modifierLayers);
    showKeys(firstKey_, general.layerKey1, general.layerKey2);
    showKeys(secondKey_, general.layerKey2, general.layerKey1);
    optionNote_->setVisible(general.modifierLayers && !general.optionForFineSteps());
    for (Edge edge : allCases<Edge>()) {
        const ActionConfig* flick = settings.flicks.find(edge);
        flicks_[indexOf(edge)]->setConfig(flick != nullptr ? *flick : ActionConfig::none());
    }
}

} // namespace ferlune
