#include "CalibrateTab.h"

#include "Core/Coordinator.h"
#include "Core/ProblemList.h"
#include "Core/SettingsStore.h"
#include "GroupedForm.h"
#include "UI/Controls/IconProvider.h"
#include "UI/Controls/MMSlider.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/PublishedBinding.h"
#include "UI/Controls/SettingsEdit.h"
#include "UI/Controls/Style.h"
#include "UI/Trackpad/TrackpadPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ferlune {

namespace {

constexpr int previewMaximumHeight = 280;
constexpr int infoSymbolSize = 16;

} // namespace

CalibrateTab::CalibrateTab(SettingsStore& store, Coordinator& coordinator, Published<SoundServerState>* soundServer,
                           QWidget* parent)
    : QWidget(parent), store_(store), coordinator_(coordinator) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(14);

    preview_ = new TrackpadPreview(this);
    preview_->setMaximumHeight(previewMaximumHeight);
    preview_->setMinimumHeight(previewMaximumHeight * 3 / 4);
    layout->addWidget(preview_);

    auto* noteRow = new QHBoxLayout;
    auto* info = new QLabel(this);
    info->setPixmap(IconProvider::symbol(QStringLiteral("info.circle"), infoSymbolSize, Style::primary(),
                                         info->devicePixelRatioF()));
    info->setAlignment(Qt::AlignTop);
    explanation_ = new QLabel(this);
    explanation_->setFont(Style::font(FormText::headlinePixels, QFont::DemiBold));
    explanation_->setWordWrap(true);
    noteRow->addWidget(info, 0, Qt::AlignTop);
    noteRow->addWidget(explanation_, 1);
    layout->addLayout(noteRow);

    // A slide or tap on a sound action reacts here like any other while the sound server cannot carry it out.
    soundRow_ = new QWidget(this);
    auto* soundLayout = new QHBoxLayout(soundRow_);
    soundLayout->setContentsMargins(0, 0, 0, 0);
    soundSymbol_ = new QLabel(soundRow_);
    soundSymbol_->setAlignment(Qt::AlignTop);
    auto* soundWords = new QVBoxLayout;
    soundWords->setSpacing(2);
    soundText_ = new QLabel(soundRow_);
    soundText_->setFont(Style::font(FormText::headlinePixels, QFont::DemiBold));
    soundText_->setWordWrap(true);
    soundDetail_ = FormText::caption({}, soundRow_);
    soundDetail_->setWordWrap(true);
    soundWords->addWidget(soundText_);
    soundWords->addWidget(soundDetail_);
    soundLayout->addWidget(soundSymbol_, 0, Qt::AlignTop);
    soundLayout->addLayout(soundWords, 1);
    layout->addWidget(soundRow_);
    soundRow_->hide();

    touchLayout_ = new QVBoxLayout;
    touchLayout_->setSpacing(2);
    layout->addLayout(touchLayout_);
    layout->addStretch(1);

    palm_ = new MMSlider(tr("Palm threshold"), 10, 60, 1, QString(),
                         tr("Contacts bigger than this are treated as a palm and ignored (shown in orange)."), this);
    layout->addWidget(palm_);
    size_ = FormText::caption({}, this);
    layout->addWidget(size_);

    connect(palm_, &MMSlider::valueEdited, this, [this](double value) {
        editSettings(store_, [value](Settings& s) { s.feel.palmThreshold = value; });
        refresh();
    });

    settingsWatch_ = store_.subscribe([this](const Settings&) { refresh(); });
    liveWatch_ = coordinator_.live.subscribe([this](const LiveSnapshot&) { refresh(); });
    countWatch_ = coordinator_.trackpadCount.subscribe([this](int) { refresh(); });
    keepSubscription(this, coordinator_.touchStatus.subscribe([this](TouchInput::Status) { refresh(); }));
    if (soundServer != nullptr) {
        keepSubscription(this, soundServer->subscribe([this](SoundServerState state) { showSoundServer(state); }));
        showSoundServer(soundServer->value());
    }
    refresh();
}

void CalibrateTab::showSoundServer(SoundServerState state) {
    soundRow_->setVisible(state != SoundServerState::ready);
    if (state == SoundServerState::ready) {
        return;
    }
    // Said as the panel's problem list says it.
    const auto said = ProblemList::soundServerProblem(state);
    const QColor warning = Style::toneText(Style::Tone::warning, Style::surface(soundText_));
    soundSymbol_->setPixmap(IconProvider::symbol(QString::fromStdString(said->symbol), infoSymbolSize, warning,
                                                 soundSymbol_->devicePixelRatioF()));
    soundText_->setText(QString::fromStdString(said->text));
    Style::setTextColor(soundText_, warning);
    soundDetail_->setText(QString::fromStdString(said->detail));
}

QString CalibrateTab::touchLine(const TouchPoint& touch) {
    return QString::asprintf("x %.1f mm   y %.1f mm   %s %.1f", touch.x, touch.y, qUtf8Printable(tr("size")),
                             touch.majorAxis);
}

QString CalibrateTab::sizeLine(const LiveSnapshot& live, int trackpadCount) {
    QString line = tr("Trackpad: %1 × %2 mm").arg(live.width, 0, 'f', 1).arg(live.height, 0, 'f', 1);
    if (live.external) {
        line += QStringLiteral(" · ") + tr("External trackpad");
    }
    if (trackpadCount >= 2) {
        line += QStringLiteral(" · ") + tr("%1 trackpads connected").arg(trackpadCount);
    }
    return line;
}

void CalibrateTab::refresh() {
    const Settings& settings = store_.settings();
    const LiveSnapshot& live = coordinator_.live.value();
    preview_->setState(live, settings.feel, settings.activeSlots(std::nullopt, Layer::base), true);
    // Without a trackpad no touch will come: that is the headline, not the wait for one.
    const bool noTrackpad = coordinator_.touchStatus.value() == TouchInput::Status::noTrackpad;
    explanation_->setText(noTrackpad ? tr("No trackpad found. Connect one, or open the lid, to try your edges here.")
                                     : ferlune::explanation(live.note));

    while (touchLines_.size() > live.touches.size()) {
        touchLayout_->removeWidget(touchLines_.back());
        delete touchLines_.back();
        touchLines_.pop_back();
    }
    while (touchLines_.size() < live.touches.size()) {
        auto* line = new QLabel(this);
        QFont font = Style::monospacedDigits(FormText::captionPixels + 1);
        line->setFont(font);
        touchLayout_->addWidget(line);
        touchLines_.push_back(line);
    }
    for (std::size_t i = 0; i < live.touches.size(); ++i) {
        const TouchPoint& touch = live.touches[i];
        touchLines_[i]->setText(touchLine(touch));
        // Exactly at the threshold is not yet a palm.
        Style::setTextColor(touchLines_[i], touch.majorAxis > settings.feel.palmThreshold
                                                ? Style::toneText(Style::Tone::warning, Style::surface(touchLines_[i]))
                                                : Style::secondary());
    }
    palm_->setValue(settings.feel.palmThreshold);
    // Without a trackpad the snapshot still holds a size from before any frame: say what is true instead.
    size_->setText(noTrackpad ? QString() : sizeLine(live, coordinator_.trackpadCount.value()));
    size_->setVisible(!noTrackpad);
}

} // namespace ferlune
