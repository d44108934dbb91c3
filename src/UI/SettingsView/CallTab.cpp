#include "CallTab.h"

#include "Core/Coordinator.h"
#include "Core/SettingsStore.h"
#include "GroupedForm.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/SettingsEdit.h"
#include "UI/Controls/Style.h"
#include "UI/Controls/ToggleSwitch.h"
#include "UI/Controls/WheelGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <algorithm>

namespace ferlune {

namespace {

constexpr int statusSymbolSize = 16;
constexpr int entrySymbolSize = 16;

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

CallTab::CallTab(SettingsStore& store, Coordinator& coordinator, QWidget* parent)
    : QWidget(parent), store_(store), coordinator_(coordinator) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm(this);
    layout->addWidget(form);

    auto* status = form->addSection();
    auto* statusRow = new QWidget;
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusIcon_ = new QLabel(statusRow);
    statusText_ = new QLabel(statusRow);
    statusText_->setWordWrap(true);
    statusLayout->addWidget(statusIcon_);
    statusLayout->addWidget(statusText_, 1);
    status->addRow(statusRow);

    auto* starts = form->addSection(tr("When a call starts"));
    autoPreset_ = starts->addToggle(tr("Use a different preset during calls"));
    presetPicker_ = new QComboBox;
    presetPicker_->setAccessibleName(tr("Preset"));
    ignoreWheelUnlessFocused(presetPicker_);
    presetPicker_->setIconSize(QSize(entrySymbolSize, entrySymbolSize));
    presetRow_ = starts->addLabelled(tr("Preset"), presetPicker_);
    starts->addCaption(tr("Your own setup is never changed: when the call ends, everything goes back as it was. App "
                          "profiles still apply."));
    muteOnStart_ = starts->addToggle(tr("Mute the microphone when a call starts"));

    auto* badgeSection = form->addSection(tr("Microphone badge"));
    badge_ = new QComboBox;
    badge_->setAccessibleName(tr("Show a badge on screen"));
    ignoreWheelUnlessFocused(badge_);
    badge_->addItem(tr("Never"), QStringLiteral("off"));
    badge_->addItem(tr("When the microphone is off"), QStringLiteral("whenMuted"));
    badge_->addItem(tr("Only during calls"), QStringLiteral("inCalls"));
    badgeSection->addLabelled(tr("Show a badge on screen"), badge_);
    badgeSection->addCaption(
        tr("A small red pill that stays on top of every app, even in full screen. Drag it where you like."));

    auto* talk = form->addSection(tr("Hold to talk"));
    auto* talkText = new QLabel(tr("In Gestures, choose “Hold to talk” for a corner. Rest a finger on that corner to "
                                   "talk, lift it to mute again. A double tap still turns the microphone on or off."));
    talkText->setFont(Style::font(FormText::calloutPixels));
    talkText->setWordWrap(true);
    talk->addRow(talkText);

    auto* privacy = form->addSection();
    privacy->addCaption(tr("Ferlune only checks whether an app is using the microphone. It never listens to it and "
                           "never records anything."));
    form->finish();

    connect(autoPreset_, &QAbstractButton::clicked, this, [this](bool on) {
        editSettings(store_, [on](Settings& s) { s.call.autoPreset = on; });
        refresh();
    });
    connect(muteOnStart_, &QAbstractButton::clicked, this, [this](bool on) {
        editSettings(store_, [on](Settings& s) { s.call.muteOnStart = on; });
        refresh();
    });
    connect(presetPicker_, &QComboBox::activated, this, [this](int index) {
        const std::string value = presetPicker_->itemData(index).toString().toStdString();
        editSettings(store_, [&value](Settings& s) { s.call.presetID = value; });
        refresh();
    });
    connect(badge_, &QComboBox::activated, this, [this](int index) {
        const auto mode = fromRawValue<MicBadgeMode>(badge_->itemData(index).toString().toStdString());
        if (mode) {
            editSettings(store_, [mode](Settings& s) { s.call.badge = *mode; });
        }
        refresh();
    });

    settingsWatch_ = store_.subscribe([this](const Settings&) { refresh(); });
    callWatch_ = coordinator_.inCall.subscribe([this](bool) { refresh(); });
    // The status line's colours come from the palette around it: refreshed with them on a switch of appearance.
    Style::followPalette(statusText_, [this] { refresh(); });
}

bool CallTab::callOptionsOff(const Settings& settings) {
    return !settings.call.autoPreset && !settings.call.muteOnStart && settings.call.badge != MicBadgeMode::inCalls;
}

void CallTab::refresh() {
    const Settings& settings = store_.settings();
    const CallSettings& call = settings.call;

    QString statusSymbol = QStringLiteral("phone");
    QColor color = Style::primary(statusText_->parentWidget()->palette(), Style::secondaryOpacity);
    if (callOptionsOff(settings)) {
        statusText_->setText(tr("Call mode is off: turn on one of the options below."));
    } else if (coordinator_.inCall.value()) {
        statusText_->setText(tr("An app is using the microphone: you are in a call."));
        statusSymbol = QStringLiteral("phone.fill");
        color = Style::toneText(Style::Tone::success, Style::surface(statusText_));
    } else {
        statusText_->setText(tr("No call right now."));
    }
    Style::setTextColor(statusText_, color);
    statusIcon_->setPixmap(
        IconProvider::symbol(statusSymbol, statusSymbolSize, color, statusIcon_->devicePixelRatioF()));

    const QSignalBlocker blockAuto(autoPreset_);
    const QSignalBlocker blockMute(muteOnStart_);
    const QSignalBlocker blockPreset(presetPicker_);
    const QSignalBlocker blockBadge(badge_);
    autoPreset_->setChecked(call.autoPreset);
    muteOnStart_->setChecked(call.muteOnStart);
    presetRow_->setVisible(call.autoPreset);
    rebuildPresetEntries(settings);
    badge_->setCurrentIndex(badge_->findData(text(rawValue(call.badge))));
}

void CallTab::rebuildPresetEntries(const Settings& settings) {
    struct Entry {
        QString value;
        QString title;
        QString symbol;
    };
    std::vector<Entry> entries;
    for (Presets::BuiltIn preset : allCases<Presets::BuiltIn>()) {
        entries.push_back({text(rawValue(preset)), title(preset), text(Presets::symbol(preset))});
    }
    for (const NamedPreset& preset : settings.customPresets) {
        entries.push_back({QString::fromStdString(preset.id.string()), QString::fromStdString(preset.name),
                           QString::fromStdString(preset.symbol)});
    }
    const QString current = QString::fromStdString(settings.call.presetID);
    const bool known = std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.value == current; });

    // The symbols stand on the closed picker and on its open list: the accent brought to 3:1 against both.
    const QPalette palette = presetPicker_->palette();
    const QColor tint =
        Style::withContrast(Style::graphicAccent(palette, QPalette::Base), palette.color(QPalette::Button), 3.0);
    std::vector<std::string> signature{tint.name(QColor::HexArgb).toStdString()};
    for (const Entry& entry : entries) {
        signature.push_back((entry.value + '\n' + entry.title + '\n' + entry.symbol).toStdString());
    }
    if (!known) {
        signature.push_back("unknown\n" + current.toStdString());
    }
    if (signature != presetEntries_) {
        presetEntries_ = signature;
        presetPicker_->clear();
        for (const Entry& entry : entries) {
            presetPicker_->addItem(QIcon(IconProvider::symbol(entry.symbol, entrySymbolSize * 2, tint)), entry.title,
                                   entry.value);
        }
        if (!known) {
            // An identifier that names no preset (one deleted meanwhile, or typed into the file) stays as it is
            // until the user picks another; it shows as itself and cannot be picked back.
            presetPicker_->addItem(current, current);
            if (auto* model = qobject_cast<QStandardItemModel*>(presetPicker_->model())) {
                model->item(presetPicker_->count() - 1)->setEnabled(false);
            }
        }
    }
    presetPicker_->setCurrentIndex(presetPicker_->findData(current));
}

} // namespace ferlune
