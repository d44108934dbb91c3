#include "Core/Coordinator.h"
#include "Core/SettingsStore.h"
#include "GestureCore/Presets.h"
#include "GestureCore/Settings.h"
#include "UI/Controls/SettingsEdit.h"

#include "TutorialView.h"

#include "UI/Controls/IconProvider.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/PublishedBinding.h"
#include "UI/Controls/Style.h"
#include "UI/Trackpad/TrackpadPreview.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <variant>

namespace ferlune {

namespace {

constexpr int title2Pixels = 18;
constexpr int title3Pixels = 16;
constexpr int instructionMinHeight = 56;
constexpr int checkPixels = 54;
const QColor checkGreen{52, 199, 89};

// A thin rounded bar filled with the accent: the style's own progress bar, empty, reads as a text field.
class StepProgress : public QProgressBar {
public:
    static constexpr int thickness = 6;

    explicit StepProgress(QWidget* parent) : QProgressBar(parent) { setFixedHeight(thickness); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track(rect());
        const double radius = track.height() / 2;
        painter.setBrush(Style::primary(palette(), 0.12));
        painter.drawRoundedRect(track, radius, radius);
        const int span = maximum() - minimum();
        if (span <= 0 || value() <= minimum()) {
            return;
        }
        const double share = std::min(1.0, static_cast<double>(value() - minimum()) / span);
        painter.setBrush(Style::graphicAccent(palette()));
        painter.drawRoundedRect(
            QRectF(track.topLeft(), QSizeF(std::max(track.height(), track.width() * share), track.height())), radius,
            radius);
    }
};

} // namespace

std::vector<TutorialView::Step> TutorialView::makeSteps(const Settings& settings, EnumSet<DesktopFacility> facilities) {
    const auto globalAction = [&](Slot slot) { return settings.action(slot, std::nullopt); };
    std::vector<Edge> activeEdges;
    for (Edge edge : {Edge::right, Edge::left, Edge::bottom, Edge::top}) {
        const ActionConfig action = globalAction(slotFor(edge));
        if (!action.isActive() || !runsWith(action.kind, facilities)) {
            continue;
        }
        activeEdges.push_back(edge);
    }
    std::vector<Step> steps;
    for (std::size_t i = 0; i < activeEdges.size() && i < 2; ++i) {
        steps.push_back(Step::slide(activeEdges[i]));
    }
    for (Corner corner : {Corner::topRight, Corner::bottomLeft, Corner::bottomRight, Corner::topLeft}) {
        if (globalAction(slotFor(corner)).isActive()) {
            steps.push_back(Step::cornerTap(corner));
            break;
        }
    }
    for (Edge edge : activeEdges) {
        if (isLevel(globalAction(slotFor(edge)).kind)) {
            steps.push_back(Step::fine(edge));
            break;
        }
    }
    steps.push_back(Step::done());
    return steps;
}

int TutorialView::counted(const Step& step, int progress, const TutorialEvent& event) {
    if (step.kind == Step::Kind::done || progress >= complete) {
        return progress;
    }
    if (const auto* slideStep = std::get_if<TutorialEvent::Step>(&event.kind)) {
        if (slideStep->edge != step.edge) {
            return progress;
        }
        if (step.kind == Step::Kind::slide || (step.kind == Step::Kind::fine && slideStep->fine)) {
            return progress + 1;
        }
        return progress;
    }
    const auto& tap = std::get<TutorialEvent::DoubleTap>(event.kind);
    if (step.kind == Step::Kind::corner && tap.corner == step.corner) {
        return complete;
    }
    return progress;
}

TutorialView::TutorialView(SettingsStore& store, Coordinator& coordinator, std::function<void()> close,
                           EnumSet<DesktopFacility> facilities, QWidget* parent)
    : QWidget(parent), store_(store), coordinator_(coordinator), close_(std::move(close)),
      steps_(makeSteps(store.settings(), facilities)) {
    setWindowTitle(tr("Ferlune tutorial"));
    setFixedWidth(width);
    setFont(Style::font(Style::bodyPixels));

    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(tr("Try Ferlune"), this);
    title->setFont(Style::font(title2Pixels, QFont::Bold));
    stepCount_ = new QLabel(this);
    stepCount_->setFont(Style::font(Style::captionPixels));
    Style::setFaintText(stepCount_, Style::secondaryOpacity);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(stepCount_);
    column->addLayout(header);

    instruction_ = new QLabel(this);
    instruction_->setFont(Style::font(title3Pixels));
    instruction_->setWordWrap(true);
    instruction_->setAlignment(Qt::AlignCenter);
    instruction_->setMinimumHeight(instructionMinHeight);
    instruction_->setFixedWidth(width - 48);
    column->addWidget(instruction_);

    preview_ = new TrackpadPreview(this);
    preview_->setFixedSize(width - 48, previewHeight);
    column->addWidget(preview_);

    check_ = new QLabel(preview_);
    check_->setPixmap(IconProvider::symbol(QStringLiteral("checkmark.circle.fill"), checkPixels, checkGreen,
                                           check_->devicePixelRatioF()));
    check_->setFixedSize(checkPixels, checkPixels);
    check_->move((preview_->width() - checkPixels) / 2, (previewHeight - checkPixels) / 2);
    check_->setAccessibleName(tr("Done"));
    check_->setGraphicsEffect(new QGraphicsOpacityEffect(check_));
    check_->hide();

    progressBar_ = new StepProgress(this);
    progressBar_->setRange(0, complete);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedWidth(progressWidth);
    progressBar_->setAccessibleName(tr("Progress"));
    // The window keeps one height through all steps: the bar's place stays when a step has no bar.
    QSizePolicy keepsPlace = progressBar_->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    progressBar_->setSizePolicy(keepsPlace);
    column->addWidget(progressBar_, 0, Qt::AlignHCenter);

    auto* caption = new QLabel(
        tr("While you practise, nothing is changed: volume, brightness and the rest stay as they are."), this);
    caption->setFont(Style::font(Style::captionPixels));
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignCenter);
    Style::setFaintText(caption, Style::secondaryOpacity);
    column->addWidget(caption);

    auto* buttons = new QHBoxLayout;
    skipTutorial_ = new QPushButton(tr("Skip tutorial"), this);
    skipTutorial_->setAutoDefault(false);
    mainButton_ = new QPushButton(this);
    mainButton_->setAutoDefault(false);
    buttons->addWidget(skipTutorial_);
    buttons->addStretch(1);
    buttons->addWidget(mainButton_);
    column->addLayout(buttons);

    connect(skipTutorial_, &QPushButton::clicked, this, [this] { finish(); });
    connect(mainButton_, &QPushButton::clicked, this, [this] { mainButtonPressed(); });

    // A plain window, not a dialog: Escape means "Skip this step" only and never closes the window (closing
    // would count as finishing the tutorial).
    returnKey_ = new QShortcut(QKeySequence(Qt::Key_Return), this);
    enterKey_ = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    escapeKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    const auto onReturn = [this] {
        if (step().kind == Step::Kind::done || progress_ >= complete) {
            mainButton_->click();
        }
    };
    connect(returnKey_, &QShortcut::activated, this, onReturn);
    connect(enterKey_, &QShortcut::activated, this, onReturn);
    connect(escapeKey_, &QShortcut::activated, this, [this] {
        if (step().kind != Step::Kind::done && progress_ < complete) {
            mainButton_->click();
        }
    });

    // As high as the longest instruction needs, so that the window does not change height between steps.
    int instructionHeight = instructionMinHeight;
    for (const Step& each : steps_) {
        instruction_->setText(instruction(each));
        instructionHeight = std::max(instructionHeight, instruction_->heightForWidth(instruction_->width()));
    }
    instruction_->setText(noTrackpadText());
    instructionHeight = std::max(instructionHeight, instruction_->heightForWidth(instruction_->width()));
    instruction_->setFixedHeight(instructionHeight);

    events_ = coordinator_.tutorialEvents.subscribe([this](const TutorialEvent& event) { onEvent(event); });
    live_ = coordinator_.live.subscribe([this](const LiveSnapshot&) { updatePreview(); });
    keepSubscription(this, coordinator_.touchStatus.subscribe([this](TouchInput::Status) { refresh(); }));
    refresh();
}

QString TutorialView::noTrackpadText() {
    return tr("Ferlune finds no trackpad. Connect one, or open the lid: the steps go on once it is there.");
}

TutorialView::~TutorialView() {
    if (tutorialModeOn_) {
        coordinator_.cancelGesture();
        coordinator_.setTutorialMode(false);
    }
}

TutorialView::Step TutorialView::step() const {
    return index_ < steps_.size() ? steps_[index_] : Step::done();
}

EnumSet<Slot> TutorialView::highlighted() const {
    const Step current = step();
    switch (current.kind) {
    case Step::Kind::slide:
    case Step::Kind::fine:
        return EnumSet<Slot>{slotFor(current.edge)};
    case Step::Kind::corner:
        return EnumSet<Slot>{slotFor(current.corner)};
    case Step::Kind::done:
        break;
    }
    return store_.settings().activeSlots(std::nullopt, Layer::base);
}

QString TutorialView::instruction() const {
    return instruction(step());
}

QString TutorialView::instruction(const Step& current) const {
    const Settings& settings = store_.settings();
    const auto slotName = [](Slot slot) { return title(slot).toLower(); };
    const auto actionName = [&](Slot slot) { return title(settings.action(slot, std::nullopt).kind); };
    switch (current.kind) {
    case Step::Kind::slide: {
        const Slot slot = slotFor(current.edge);
        const QString slide = tr("Slide one finger along the %1 (%2).").arg(slotName(slot), actionName(slot));
        return coordinator_.haptics().canTick() ? slide + QLatin1Char(' ') + tr("Feel the tick at every step.") : slide;
    }
    case Step::Kind::corner: {
        const Slot slot = slotFor(current.corner);
        return tr("Double-tap the %1 (%2). It will not click.").arg(slotName(slot), actionName(slot));
    }
    case Step::Kind::fine:
        return tr("Hold Alt while sliding along the %1: the steps become four times finer.")
            .arg(slotName(slotFor(current.edge)));
    case Step::Kind::done:
        break;
    }
    return tr("That's it. Click the Ferlune icon in the tray to change any edge or corner.");
}

void TutorialView::updatePreview() {
    preview_->setState(coordinator_.live.value(), store_.settings().feel, highlighted(), true);
}

void TutorialView::finish() {
    editSettings(store_, [](Settings& next) { next.general.tutorialDone = true; });
    if (close_) {
        close_();
    }
}

void TutorialView::advance() {
    ++index_;
    progress_ = 0;
    refresh();
}

void TutorialView::onEvent(const TutorialEvent& event) {
    const int next = counted(step(), progress_, event);
    if (next != progress_) {
        progress_ = next;
        refresh();
    }
}

void TutorialView::mainButtonPressed() {
    if (step().kind == Step::Kind::done) {
        finish();
    } else {
        advance();
    }
}

void TutorialView::refresh() {
    const Step current = step();
    const bool closing = current.kind == Step::Kind::done;
    const bool completed = !closing && progress_ >= complete;
    // The closing screen is not counted as a step.
    const auto practiceSteps = static_cast<int>(steps_.size()) - 1;
    stepCount_->setVisible(!closing);
    stepCount_->setText(tr("Step %1 of %2").arg(static_cast<int>(index_) + 1).arg(practiceSteps));
    // No step can be done without a trackpad: that comes first.
    const bool noTrackpad = coordinator_.touchStatus.value() == TouchInput::Status::noTrackpad;
    instruction_->setText(noTrackpad && !closing ? noTrackpadText() : instruction());
    updatePreview();
    progressBar_->setVisible(current.kind == Step::Kind::slide || current.kind == Step::Kind::fine);
    progressBar_->setValue(std::min(progress_, complete));
    skipTutorial_->setVisible(!closing);
    if (closing) {
        mainButton_->setText(tr("Done"));
    } else {
        mainButton_->setText(completed ? tr("Next") : tr("Skip this step"));
    }
    mainButton_->setDefault(closing || completed);
    setCheckShown(completed);
}

void TutorialView::setCheckShown(bool shown) {
    if (shown == checkShown_) {
        return;
    }
    checkShown_ = shown;
    auto* effect = static_cast<QGraphicsOpacityEffect*>(check_->graphicsEffect());
    if (prefersReducedMotion()) {
        effect->setOpacity(1.0);
        check_->setVisible(shown);
        return;
    }
    auto* fade = new QPropertyAnimation(effect, "opacity", check_);
    fade->setDuration(checkAnimationMs);
    fade->setStartValue(shown ? 0.0 : effect->opacity());
    fade->setEndValue(shown ? 1.0 : 0.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    if (shown) {
        check_->show();
    } else {
        connect(fade, &QPropertyAnimation::finished, check_, [this] {
            if (!checkShown_) {
                check_->hide();
            }
        });
    }
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool TutorialView::prefersReducedMotion() const {
    // Desktop styles that follow the desktop's "reduce animations" setting report a zero animation time.
    return style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, this) == 0;
}

void TutorialView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!tutorialModeOn_) {
        tutorialModeOn_ = true;
        coordinator_.cancelGesture();
        coordinator_.setTutorialMode(true);
        coordinator_.setLivePublishing(true);
    }
}

void TutorialView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (tutorialModeOn_ && !event->spontaneous()) {
        tutorialModeOn_ = false;
        coordinator_.cancelGesture();
        coordinator_.setTutorialMode(false);
    }
}

} // namespace ferlune
