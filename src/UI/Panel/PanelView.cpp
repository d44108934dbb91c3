/*
 * Builds the tray panel's contents and keeps them in step with the settings store, the coordinator
 * and the permission monitor. The constructor lays out a header (icon, status line, pause switch),
 * a scrolling column of cards and a footer. The cards are problems, the call preset, the trackpad
 * editor with its preset row, the optional per-application volume card and the feel controls.
 * Subscriptions mark the view stale while it is hidden and call refresh while it is visible;
 * refresh copies the current state into the widgets, and user edits go back through write. When
 * content or layout changes, contentChanged is emitted so the hosting window can refit.
 */
#include "Core/Coordinator.h"
#include "Core/PermissionMonitor.h"
#include "Core/ProblemList.h"
#include "Core/SettingsStore.h"
#include "GestureCore/Presets.h"
#include "UI/Controls/SettingsEdit.h"

#include "PanelView.h"

#include "AppVolumeCard.h"
#include "Card.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/KeyboardFocus.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/NativeMenuButton.h"
#include "UI/Controls/PublishedBinding.h"
#include "UI/Controls/SegmentedControl.h"
#include "UI/Controls/Style.h"
#include "UI/Controls/ToggleSwitch.h"
#include "UI/Controls/WheelGuard.h"
#include "UI/Trackpad/KeyCapture.h"
#include "UI/Trackpad/TrackpadEditor.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace ferlune {

namespace {

// A symbol beside a text that wraps, both in `tone`, or in the text colour of the palette when none is given.
QWidget* symbolText(const QString& symbol, QLabel*& text, std::optional<Style::Tone> tone, const QFont& font,
                    QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* image = new QLabel(row);
    const int symbolPixels = QFontInfo(font).pixelSize();
    // The image is as wide as the font's pixel size, as tall as one text line and top-aligned, so
    // the symbol sits beside the first line when the text wraps.
    image->setFixedSize(symbolPixels, QFontMetrics(font).height());
    image->setAlignment(Qt::AlignCenter);
    text = new QLabel(row);
    text->setFont(font);
    text->setWordWrap(true);
    if (tone) {
        // A toned symbol is redrawn by followPalette whenever the palette changes, taking its
        // colour from the tone against the image's surface.
        Style::followPalette(image, [image, symbol, symbolPixels, tone] {
            image->setPixmap(IconProvider::symbol(
                symbol, symbolPixels, Style::toneGraphic(*tone, Style::surface(image)), image->devicePixelRatioF()));
        });
        Style::setToneText(text, *tone);
    } else {
        // Without a tone, Style::setSymbol draws the symbol from the palette.
        Style::setSymbol(image, symbol, symbolPixels);
    }
    layout->addWidget(image, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

// A column of rows `spacing` apart that fills `widget` to its edges.
QVBoxLayout* bareColumn(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QLabel* wrappingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Word wrap lets long text grow the row's height within the panel's fixed width.
    label->setWordWrap(true);
    return label;
}

QPixmap desaturated(const QPixmap& pixmap) {
    // Converted to 32-bit ARGB so each scan line can be read as QRgb values.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            // Grey by qGray's weighting, with alpha cut to 60%: a fully opaque 255 becomes 153.
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 6 / 10);
        }
    }
    return QPixmap::fromImage(image);
}

// Cards scroll inside the panel; the area asks for the whole height of its cards and gives way only when the
// panel is capped to the screen.
class CardsArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Reports the column's own size hint, so the popup grows to show every card without scrolling
    // until its height is capped.
    QSize sizeHint() const override {
        const QSize inner = widget() != nullptr ? widget()->sizeHint() : QSize();
        return {inner.width(), inner.height()};
    }
    // A zero minimum lets the layout squeeze the area to any height once the panel is capped,
    // leaving the rest to scrolling.
    QSize minimumSizeHint() const override { return {0, 0}; }
};

} // namespace

PanelView::PanelView(Services services, std::function<void()> openSettings, std::function<void()> quit, bool marketing,
                     QWidget* parent)
    : QWidget(parent), store_(services.store), coordinator_(services.coordinator), permission_(services.permission),
      appVolume_(services.appVolume), main_(services.main), runningName_(std::move(services.runningName)),
      openSettings_(std::move(openSettings)), quit_(std::move(quit)), marketing_(marketing),
      problems_(services.problems) {
    // The shared prompt runs modally; the panel's window closes itself before it opens.
    askPresetName = [] { return PresetNamePrompt::ask(nullptr); };
    // The width is fixed; only the height follows the content.
    setFixedWidth(width);
    setFont(Style::font(Style::bodyPixels));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->setSpacing(spacing);
    buildHeader(outer);
    buildCards(services.slotMenus);
    // buildCards must run before this line, since it creates the scroll area held in cards_.
    outer->addWidget(cards_, 1);
    buildFooter(outer);
    KeyboardFocus::clickOnReturn(this);

    // A hidden panel only notes that it is out of date and catches up when it is shown: an application switch
    // costs the panel nothing while it is closed. The front application's name is published before its
    // identifier, so following the identifier alone refreshes once per switch.
    const auto changed = [this](const auto&) { refreshWhenShown(); };
    // Every source uses the same handler; the subscriptions are held in subscriptions_.
    subscriptions_.push_back(store_.subscribe(changed));
    subscriptions_.push_back(coordinator_.touchStatus.subscribe(changed));
    subscriptions_.push_back(coordinator_.tapInstalled.subscribe(changed));
    subscriptions_.push_back(coordinator_.frontmostBundleID.subscribe(changed));
    subscriptions_.push_back(coordinator_.callPresetActive.subscribe(changed));
    subscriptions_.push_back(permission_.trusted.subscribe(changed));
    // Problems are rebuilt whenever their list changes, whether or not the panel is shown.
    if (problems_ != nullptr) {
        subscriptions_.push_back(problems_->subscribe([this](const auto&) { showProblems(); }));
    }
    // Both run once so the panel is complete before it is first shown.
    showProblems();
    refresh();
}

PanelView::~PanelView() = default;

void PanelView::write(const std::function<void(Settings&)>& change) {
    // Every control's change goes through editSettings on the store rather than setting widgets
    // directly.
    editSettings(store_, change);
}

void PanelView::buildHeader(QVBoxLayout* outer) {
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    appIcon_ = new QLabel(this);
    appIcon_->setFixedSize(iconSize, iconSize);
    // The drawn stand-in for a missing icon is in the accent colour.
    Style::followPalette(appIcon_, [this] { showAppIcon(); });
    header->addWidget(appIcon_);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* name = new QLabel(tr("Ferlune"), this);
    name->setFont(Style::font(Style::bodyPixels, QFont::DemiBold));
    status_ = new ElidedLabel(this);
    status_->setFont(Style::font(Style::bodyPixels));
    secondary(status_);
    titles->addWidget(name);
    titles->addWidget(status_);
    header->addLayout(titles, 1);

    pause_ = new ToggleSwitch(this);
    pause_->setToolTip(tr("Pause every edge: the whole trackpad behaves normally."));
    pause_->setAccessibleName(tr("Edges active"));
    // The switch shows the edges as active, so its state is the inverse of the paused setting:
    // switching it off writes paused = true.
    connect(pause_, &ToggleSwitch::clicked, this,
            [this](bool active) { write([active](Settings& s) { s.general.paused = !active; }); });
    header->addWidget(pause_);
    outer->addLayout(header);
}

void PanelView::buildCards(const SlotMenuServices& slotMenus) {
    auto* column = new QWidget;
    column->setFont(font());
    cardsColumn_ = bareColumn(column, spacing);
    // The problems column comes first, so problem cards appear above all other cards.
    cardsColumn_->addWidget(buildProblemsColumn(column));
    callCard_ = buildCallCard(column);
    cardsColumn_->addWidget(callCard_);
    trackpadCard_ = buildTrackpadCard(slotMenus, column);
    cardsColumn_->addWidget(trackpadCard_);
    // The volume card, when shown, goes here (index of the feel card).
    feelCard_ = buildFeelCard(column);
    cardsColumn_->addWidget(feelCard_);
    // The trailing stretch keeps the cards packed at the top when the area is taller than its
    // content.
    cardsColumn_->addStretch(1);
    buildCardsArea(column);
}

QWidget* PanelView::buildProblemsColumn(QWidget* column) {
    auto* problems = new QWidget(column);
    problemsColumn_ = bareColumn(problems, spacing);
    return problems;
}

Card* PanelView::buildCallCard(QWidget* column) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(symbolText(QStringLiteral("phone.fill"), callTitle_, Style::Tone::success,
                                Style::font(Style::bodyPixels, QFont::DemiBold), content));
    texts->addWidget(secondary(wrappingLabel(
        tr("It goes away by itself when the call ends. The edges below are your usual setup."), content)));
    row->addLayout(texts, 1);
    notNow_ = new QPushButton(tr("Not now"), content);
    notNow_->setAutoDefault(false);
    notNow_->setToolTip(tr("Use your usual setup for the rest of this call."));
    // Dismissing goes to the coordinator; the card's visibility follows callPresetActive on the
    // next refresh.
    connect(notNow_, &QPushButton::clicked, this, [this] { coordinator_.dismissCallPreset(); });
    row->addWidget(notNow_, 0, Qt::AlignTop);
    return new Card(content, column);
}

Card* PanelView::buildTrackpadCard(const SlotMenuServices& slotMenus, QWidget* column) {
    auto* content = new QWidget;
    auto* layout = bareColumn(content, spacing);
    // The editor follows the front application: each refresh hands it the application and its profile.
    editor_ =
        new TrackpadEditor(store_, coordinator_.live, std::nullopt, std::nullopt, Layer::base, slotMenus, content);
    layout->addWidget(editor_);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    Style::setFaintText(divider, Style::tertiaryOpacity);
    layout->addWidget(divider);
    layout->addLayout(buildPresetRow(content));
    return new Card(content, column);
}

QHBoxLayout* PanelView::buildPresetRow(QWidget* content) {
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(secondary(wrappingLabel(tr("Preset"), content)));
    presetButton_ = new NativeMenuButton(content);
    presetButton_->setTinted(true);
    presetButton_->setCompact(true);
    presetButton_->setIconAbove(false);
    presetButton_->setTrailingSymbol(std::nullopt);
    presetButton_->setHelp(std::nullopt);
    // Entries come from a function rather than a fixed list, so presetEntries reads the settings
    // each time it is called.
    presetButton_->setEntries([this] { return presetEntries(); });
    presetRow->addWidget(presetButton_);
    presetRow->addStretch(1);
    profileEdges_ = secondary(wrappingLabel({}, content));
    profileEdges_->setWordWrap(false);
    presetRow->addWidget(profileEdges_);
    return presetRow;
}

Card* PanelView::buildFeelCard(QWidget* column) {
    auto* content = new QWidget;
    auto* layout = bareColumn(content, 10);
    buildHapticsPicker(content);
    // Whether haptics can tick is checked once, at construction.
    if (coordinator_.haptics().canTick()) {
        layout->addLayout(feelRow(QStringLiteral("hand.tap"), tr("Haptics"), haptics_, content));
    } else {
        // Nothing here can tick: no row speaks of it, and the choice stays in the settings file as it is.
        haptics_->hide();
    }
    buildSpeedSlider(content);
    layout->addLayout(feelRow(QStringLiteral("speedometer"), tr("Slide speed"), speed_, content));
    return new Card(content, column);
}

QHBoxLayout* PanelView::feelRow(const QString& symbol, const QString& label, QWidget* control, QWidget* content) {
    auto* row = new QHBoxLayout;
    QLabel* text = nullptr;
    row->addWidget(symbolText(symbol, text, std::nullopt, Style::font(Style::bodyPixels), content));
    text->setText(label);
    text->setWordWrap(false);
    row->addStretch(1);
    // Every control gets the same width, so the controls line up in one column.
    control->setFixedWidth(feelControlWidth);
    row->addWidget(control);
    return row;
}

void PanelView::buildHapticsPicker(QWidget* content) {
    haptics_ = new SegmentedControl(content);
    for (HapticLevel level : allCases<HapticLevel>()) {
        // Segment ids are the levels' indices in allCases, which the click handler below turns
        // back into a level.
        haptics_->addSegment(static_cast<int>(indexOf(level)), title(level));
    }
    haptics_->setAccessibleName(tr("Haptics"));
    connect(haptics_, &SegmentedControl::idClicked, this, [this](int id) {
        write([id](Settings& s) { s.feel.haptics = allCases<HapticLevel>()[static_cast<std::size_t>(id)]; });
    });
}

void PanelView::buildSpeedSlider(QWidget* content) {
    speed_ = new QSlider(Qt::Horizontal, content);
    // The slider is inverted: its value is (sliderSum − step) × sliderScale. The largest step
    // therefore sits at the left end and the smallest at the right, and moving right lowers the
    // step.
    speed_->setRange(static_cast<int>(std::lround((sliderSum - Feel::levelStepRange.upper) * sliderScale)),
                     static_cast<int>(std::lround((sliderSum - Feel::levelStepRange.lower) * sliderScale)));
    speed_->setSingleStep(1);
    speed_->setPageStep(sliderScale);
    speed_->setAccessibleName(tr("Slide speed"));
    ignoreWheelUnlessFocused(speed_);
    // sliderPosition already holds the new place when an action is reported; the value follows after.
    connect(speed_, &QSlider::actionTriggered, this, [this](int) {
        // Reverses the mapping from the slider's position. The written step is rounded to
        // 1/sliderScale, so repeated moves do not accumulate fractions.
        const double step = (sliderSum * sliderScale - speed_->sliderPosition()) / sliderScale;
        write([step](Settings& s) { s.feel.levelStepMM = std::round(step * sliderScale) / sliderScale; });
    });
}

void PanelView::buildCardsArea(QWidget* column) {
    cards_ = new CardsArea(this);
    cards_->setWidget(column);
    // A scroll area does not pass on that its content changed size; the panel asks again and tells its window.
    column->installEventFilter(this);
    // Resizable, so the column takes the viewport's width.
    cards_->setWidgetResizable(true);
    cards_->setFrameShape(QFrame::NoFrame);
    // The panel's width is fixed, so horizontal scrolling is never offered.
    cards_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the column paints, so the cards sit over the panel's window colour.
    cards_->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    // A tab stop of its own: the arrow keys scroll the cards.
    KeyboardFocus::ringWhenFocused(cards_, Card::cornerRadius);
}

void PanelView::buildFooter(QVBoxLayout* outer) {
    auto* footer = new QHBoxLayout;
    settingsButton_ = new QPushButton(tr("Settings…"), this);
    settingsButton_->setFlat(true);
    settingsButton_->setAutoDefault(false);
    connect(settingsButton_, &QPushButton::clicked, this, [this] {
        if (openSettings_) {
            openSettings_();
        }
    });
    // The modifier's name comes from modifierName; refresh shows the hint only when the fine-steps
    // setting is on.
    fineHint_ = new QLabel(tr("Hold %1 for fine steps").arg(modifierName(ModifierKey::option)), this);
    secondary(fineHint_);
    quitButton_ = new QPushButton(tr("Quit"), this);
    quitButton_->setFlat(true);
    quitButton_->setAutoDefault(false);
    connect(quitButton_, &QPushButton::clicked, this, [this] {
        if (quit_) {
            quit_();
        }
    });
    // Flat buttons get no focus frame from the style.
    KeyboardFocus::ringWhenFocused(settingsButton_);
    KeyboardFocus::ringWhenFocused(quitButton_);
    footer->addWidget(settingsButton_);
    footer->addStretch(1);
    footer->addWidget(fineHint_);
    footer->addStretch(1);
    footer->addWidget(quitButton_);
    outer->addLayout(footer);
}

QString PanelView::statusLine() const {
    const Settings& settings = store_.settings();
    const std::optional<std::string>& front = coordinator_.frontmostBundleID.value();
    // The checks run from the widest pause to the narrowest: a global pause wins over a paused
    // front application, which wins over that application's profile.
    if (settings.general.paused) {
        return tr("Paused: the trackpad behaves normally");
    }
    if (front && std::find(settings.general.pausedApps.begin(), settings.general.pausedApps.end(), *front) !=
                     settings.general.pausedApps.end()) {
        const std::optional<std::string>& name = coordinator_.frontmostName.value();
        // Uses the front application's published name when it is known, otherwise its identifier.
        return tr("Paused in %1").arg(QString::fromStdString(name ? *name : *front));
    }
    if (const std::optional<AppProfile> profile = settings.profile(front)) {
        return tr("Using the edges for %1").arg(QString::fromStdString(profile->name));
    }
    return tr("Global edges");
}

QString PanelView::callPresetName() const {
    const Settings& settings = store_.settings();
    const std::string& id = settings.call.presetID;
    // Built-in presets are matched by raw value first, then custom ones by id; an unknown id is
    // shown as it stands.
    for (Presets::BuiltIn preset : allCases<Presets::BuiltIn>()) {
        if (rawValue(preset) == id) {
            return title(preset);
        }
    }
    for (const NamedPreset& preset : settings.customPresets) {
        if (preset.id.string() == id) {
            return QString::fromStdString(preset.name);
        }
    }
    return QString::fromStdString(id);
}

QString PanelView::presetTitle() const {
    const Settings& settings = store_.settings();
    // A built-in that matches the global slots wins, then the first matching custom preset; a
    // layout matching neither reads "Custom".
    if (const auto builtIn = Presets::matchingBuiltIn(settings.global)) {
        return title(*builtIn);
    }
    for (const NamedPreset& preset : settings.customPresets) {
        if (preset.matches(settings.global)) {
            return QString::fromStdString(preset.name);
        }
    }
    return tr("Custom");
}

QString PanelView::presetSymbol() const {
    const Settings& settings = store_.settings();
    // Same order as presetTitle, so the symbol belongs to the preset whose title is shown.
    if (const auto builtIn = Presets::matchingBuiltIn(settings.global)) {
        return QString::fromUtf8(Presets::symbol(*builtIn).data(),
                                 static_cast<qsizetype>(Presets::symbol(*builtIn).size()));
    }
    for (const NamedPreset& preset : settings.customPresets) {
        if (preset.matches(settings.global)) {
            return QString::fromStdString(preset.symbol);
        }
    }
    return QStringLiteral("slider.horizontal.3");
}

std::vector<MenuEntry> PanelView::presetEntries() {
    const Settings& settings = store_.settings();
    const std::optional<Presets::BuiltIn> matching = Presets::matchingBuiltIn(settings.global);
    std::vector<MenuEntry> entries;
    for (Presets::BuiltIn preset : allCases<Presets::BuiltIn>()) {
        const std::string_view symbol = Presets::symbol(preset);
        entries.push_back(
            MenuEntry::item(title(preset), QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size())),
                            matching == preset, true, [this, preset] { store_.applyPreset(Presets::slots(preset)); }));
    }
    // The custom section, with its separator and header, appears only when custom presets exist.
    if (!settings.customPresets.empty()) {
        entries.push_back(MenuEntry::separator());
        entries.push_back(MenuEntry::header(tr("My presets")));
        for (const NamedPreset& preset : settings.customPresets) {
            entries.push_back(MenuEntry::item(QString::fromStdString(preset.name),
                                              QString::fromStdString(preset.symbol), preset.matches(settings.global),
                                              true, [this, preset] { store_.apply(preset); }));
        }
    }
    entries.push_back(MenuEntry::separator());
    entries.push_back(
        MenuEntry::item(tr("Save current as preset…"), QStringLiteral("square.and.arrow.down"), false, true, [this] {
            const std::optional<QString> name = askPresetName();
            // A cancelled prompt gives no name and saves nothing; a saved preset gets the default
            // symbol.
            if (name) {
                store_.saveCurrentPreset(name->toStdString(), std::string(NamedPreset::defaultSymbol));
            }
        }));
    entries.push_back(MenuEntry::item(tr("All presets…"), QStringLiteral("square.grid.3x2"), false, true, [this] {
        if (openSettings_) {
            openSettings_();
        }
    }));
    return entries;
}

void PanelView::showVolumeCard(bool shown) {
    // Does nothing when the card is already in the wanted state, so refresh can call this on every
    // pass without rebuilding the card.
    if (shown == (volumeCard_ != nullptr)) {
        return;
    }
    if (!shown) {
        // Deleting the card takes it out of the column and runs its destructor, which cancels its
        // timer and ends its lifetime.
        delete volumeCard_;
        volumeCard_ = nullptr;
        return;
    }
    // A new card each time it is shown: it starts empty and fills itself.
    volumeCard_ = new AppVolumeCard(*appVolume_, main_, runningName_);
    // Inserted at the feel card's current index, which places it just above the feel card.
    cardsColumn_->insertWidget(cardsColumn_->indexOf(feelCard_), volumeCard_);
}

void PanelView::showProblems() {
    // All problem cards are rebuilt from the list each time rather than updated.
    for (Card* card : problemCards_) {
        delete card;
    }
    problemCards_.clear();
    // The screenshots show the panel as it looks when everything works.
    if (problems_ == nullptr || marketing_) {
        return;
    }
    const QFont semibold = Style::font(Style::bodyPixels, QFont::DemiBold);
    const QFont body = Style::font(Style::bodyPixels);
    for (const Problem& problem : problems_->problems()) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        QLabel* text = nullptr;
        // Warnings use the warning tone at body weight; other problems take the palette's colour
        // in semibold.
        layout->addWidget(symbolText(QString::fromStdString(problem.symbol), text,
                                     problem.warning ? std::optional(Style::Tone::warning) : std::nullopt,
                                     problem.warning ? body : semibold, content));
        text->setText(QString::fromStdString(problem.text));
        // problemTexts finds the text by this object name.
        text->setObjectName(QStringLiteral("problemText"));
        if (!problem.detail.empty()) {
            layout->addWidget(secondary(wrappingLabel(QString::fromStdString(problem.detail), content)));
        }
        if (!problem.actionTitle.empty()) {
            auto* button = new QPushButton(QString::fromStdString(problem.actionTitle), content);
            button->setAutoDefault(false);
            // The action is copied into the lambda, so the button keeps working after the Problem
            // it came from is gone; an empty action does nothing.
            connect(button, &QPushButton::clicked, this, [action = problem.action] {
                if (action) {
                    action();
                }
            });
            layout->addWidget(button, 0, Qt::AlignLeft);
        }
        auto* card = new Card(content, problemsColumn_->parentWidget());
        problemsColumn_->addWidget(card);
        problemCards_.push_back(card);
    }
    // Without reordering, the new cards would join the end of the Tab chain; the window must also
    // refit to their height.
    orderTabStops();
    Q_EMIT contentChanged();
}

QStringList PanelView::problemTexts() const {
    QStringList texts;
    for (Card* card : problemCards_) {
        // Each problem card holds one label named problemText, set in showProblems.
        texts.push_back(card->findChild<QLabel*>(QStringLiteral("problemText"))->text());
    }
    return texts;
}

QPushButton* PanelView::problemButton(int index) const {
    if (index < 0 || index >= static_cast<int>(problemCards_.size())) {
        return nullptr;
    }
    // Only a problem with an action title has a button; for the others findChild gives null.
    return problemCards_[static_cast<std::size_t>(index)]->findChild<QPushButton*>();
}

void PanelView::refreshWhenShown() {
    // While hidden, the view only marks itself stale; refreshIfStale catches up when it is shown
    // or when the popup opens.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    refresh();
}

void PanelView::refreshIfStale() {
    if (stale_) {
        refresh();
    }
}

void PanelView::showEvent(QShowEvent* event) {
    // Refreshes before the base class handles the show, so the widgets are current when it does.
    refreshIfStale();
    QWidget::showEvent(event);
}

void PanelView::refresh() {
    // Cleared first, so a refresh by any path settles staleness.
    stale_ = false;
    // Counts every refresh.
    ++refreshes_;
    const Settings& settings = store_.settings();
    const std::optional<std::string>& front = coordinator_.frontmostBundleID.value();

    showAppIcon();
    status_->setText(statusLine());
    {
        // Blocked so that setting the switch from the settings emits nothing.
        const QSignalBlocker blocker(pause_);
        pause_->setChecked(!settings.general.paused);
    }

    callCard_->setVisible(coordinator_.callPresetActive.value());
    callTitle_->setText(tr("In a call: preset %1 is on").arg(callPresetName()));

    const std::optional<AppProfile> profile = settings.profile(front);
    // The editor gets the profile id when the front application has a profile, and the front
    // identifier in any case.
    editor_->setApplication(profile ? std::optional<Uuid>(profile->id) : std::nullopt, front);
    presetButton_->setTitle(presetTitle());
    presetButton_->setSymbol(presetSymbol());
    presetButton_->setAccessibilityLabel(tr("Preset") + QStringLiteral(": ") + presetTitle());
    profileEdges_->setVisible(profile.has_value());
    profileEdges_->setText(profile ? tr("%1 edges").arg(QString::fromStdString(profile->name)) : QString());

    // The volume card exists only when its setting is on and a volume service was given.
    showVolumeCard(settings.general.appVolumePanel && appVolume_ != nullptr);

    {
        const QSignalBlocker blocker(haptics_);
        haptics_->setCurrentId(static_cast<int>(indexOf(settings.feel.haptics)));
    }
    {
        const QSignalBlocker blocker(speed_);
        // Same inverted mapping as buildSpeedSlider: the step becomes (sliderSum − step) ×
        // sliderScale.
        speed_->setValue(static_cast<int>(std::lround((sliderSum - settings.feel.levelStepMM) * sliderScale)));
    }
    fineHint_->setVisible(settings.general.optionForFineSteps());
    // Activating the column's layout now brings its size hint up to date, so the area and the
    // window that refits on contentChanged see the new height.
    cards_->widget()->layout()->activate();
    cards_->updateGeometry();
    Q_EMIT contentChanged();
}

void PanelView::showAppIcon() {
    const QIcon own = QApplication::windowIcon();
    // Uses the application's window icon when one is set; otherwise a dashed-rectangle symbol in
    // the palette's accent colour at this device pixel ratio.
    const QPixmap icon = !own.isNull() ? own.pixmap(iconSize, iconSize)
                                       : IconProvider::symbol(QStringLiteral("rectangle.dashed"), iconSize,
                                                              Style::graphicAccent(palette()), devicePixelRatioF());
    // While paused, the icon is shown grey and faded.
    appIcon_->setPixmap(store_.settings().general.paused ? desaturated(icon) : icon);
}

// Returns the same widget, so a call can wrap a constructor inline.
template <typename W> W* PanelView::secondary(W* widget) {
    Style::setFaintText(widget, Style::secondaryOpacity);
    return widget;
}

void PanelView::orderTabStops() {
    // Cards made or filled later (problems, the volume card's rows) would join the end of the Tab order, after
    // "Quit": the cards are walked as they are drawn, then the footer.
    QWidget* last = KeyboardFocus::chainInLayoutOrder(cards_, cards_->widget());
    QWidget::setTabOrder(last, settingsButton_);
    // The footer follows the last card: Settings, then Quit.
    QWidget::setTabOrder(settingsButton_, quitButton_);
}

void PanelView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The panel opened anew starts on the actions without a key, as a new editor would.
    editor_->showLayer(Layer::base);
}

bool PanelView::eventFilter(QObject* watched, QEvent* event) {
    // A layout request on the column means its content changed size: the area re-reads its hint,
    // new widgets are put in Tab order and the window refits. The event is then passed on
    // unchanged.
    if (event->type() == QEvent::LayoutRequest && watched == cards_->widget()) {
        cards_->updateGeometry();
        orderTabStops();
        Q_EMIT contentChanged();
    }
    return QWidget::eventFilter(watched, event);
}

QSize PanelView::sizeHint() const {
    // The width is always the fixed panel width; only the height comes from the layout.
    return {width, QWidget::sizeHint().height()};
}

} // namespace ferlune
