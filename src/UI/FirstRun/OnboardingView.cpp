#include "Core/PermissionMonitor.h"

#include "OnboardingView.h"

#include "UI/Controls/IconProvider.h"
#include "UI/Controls/PublishedBinding.h"
#include "UI/Controls/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace ferlune {

namespace {

constexpr int symbolPixels = 54;
constexpr int largeTitlePixels = 27;
constexpr int stepNumberSize = 22;
const QColor allSetGreen{40, 167, 69};

// The rounded box behind the three steps.
class StepsBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, Style::primary(palette(), 0.06));
    }
};

// A step's number on a pale accent disc.
class StepNumber : public QWidget {
public:
    StepNumber(int number, QWidget* parent) : QWidget(parent), number_(number) {
        setFixedSize(stepNumberSize, stepNumberSize);
        setFont(Style::font(Style::headlinePixels, QFont::DemiBold));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor disc = Style::accent(palette());
        disc.setAlphaF(0.2f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(rect());
        painter.setPen(Style::primary(palette()));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
};

QLabel* wrapping(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QPushButton* largeButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setMinimumHeight(32);
    button->setMinimumWidth(120);
    return button;
}

} // namespace

OnboardingView::OnboardingView(PermissionMonitor& permission, std::function<void()> done, QWidget* parent)
    : QWidget(parent), permission_(permission), done_(std::move(done)) {
    setWindowTitle(QStringLiteral("Ferlune"));
    setFont(Style::font(Style::bodyPixels));

    auto* column = new QVBoxLayout(this);
    column->setSpacing(18);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSizeConstraint(QLayout::SetFixedSize);
    const int inner = width - 60;

    auto* symbol = new QLabel(this);
    Style::followPalette(symbol, [symbol] {
        symbol->setPixmap(IconProvider::symbol(QStringLiteral("rectangle.dashed"), symbolPixels,
                                               Style::graphicAccent(symbol->palette()), symbol->devicePixelRatioF()));
    });
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    auto* title = new QLabel(tr("Welcome to Ferlune"), this);
    title->setFont(Style::font(largeTitlePixels, QFont::Bold));
    column->addWidget(title, 0, Qt::AlignHCenter);

    auto* intro = wrapping(tr("Slide along an edge of the trackpad to change volume, brightness or keyboard light, "
                              "skip tracks, switch tabs. Double-tap a corner to mute, play or pause. The middle of "
                              "the trackpad stays exactly as it is."),
                           this);
    intro->setAlignment(Qt::AlignCenter);
    intro->setFixedWidth(inner);
    Style::setFaintText(intro, Style::secondaryOpacity);
    column->addWidget(intro);

    auto* box = new StepsBox(this);
    box->setFixedWidth(inner);
    auto* steps = new QVBoxLayout(box);
    steps->setSpacing(10);
    steps->setContentsMargins(14, 14, 14, 14);
    const QString stepTexts[] = {
        tr("Click “Open Setup Help”."),
        tr("Add yourself to the input group as it shows, then log in again."),
        tr("Come back: Ferlune notices by itself."),
    };
    int number = 1;
    for (const QString& text : stepTexts) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new StepNumber(number++, box), 0, Qt::AlignTop);
        row->addWidget(wrapping(text, box), 1);
        steps->addLayout(row);
    }
    column->addWidget(box);

    auto* why = wrapping(tr("Why: Ferlune presses the volume, brightness and media keys for you, keeps the pointer "
                            "still while you slide and stops a corner double-tap from also clicking. It never reads "
                            "what you type or what is on screen."),
                         this);
    why->setFont(Style::font(Style::captionPixels));
    why->setAlignment(Qt::AlignCenter);
    why->setFixedWidth(inner);
    Style::setFaintText(why, Style::secondaryOpacity);
    column->addWidget(why);

    trustedPart_ = new QWidget(this);
    auto* trustedColumn = new QVBoxLayout(trustedPart_);
    trustedColumn->setContentsMargins(0, 0, 0, 0);
    trustedColumn->setSpacing(18);
    auto* allSetRow = new QHBoxLayout;
    allSetRow->setSpacing(6);
    auto* check = new QLabel(trustedPart_);
    check->setPixmap(IconProvider::symbol(QStringLiteral("checkmark.circle.fill"), Style::bodyPixels, allSetGreen));
    allSet_ = new QLabel(tr("All set. Ferlune lives in the tray."), trustedPart_);
    Style::setTextColor(allSet_, allSetGreen);
    allSetRow->addStretch(1);
    allSetRow->addWidget(check);
    allSetRow->addWidget(allSet_);
    allSetRow->addStretch(1);
    trustedColumn->addLayout(allSetRow);
    startTutorial_ = largeButton(tr("Start the tutorial"), trustedPart_);
    trustedColumn->addWidget(startTutorial_, 0, Qt::AlignHCenter);
    column->addWidget(trustedPart_);

    untrustedPart_ = new QWidget(this);
    auto* untrustedRow = new QHBoxLayout(untrustedPart_);
    untrustedRow->setContentsMargins(0, 0, 0, 0);
    untrustedRow->addStretch(1);
    later_ = largeButton(tr("Later"), untrustedPart_);
    openSetup_ = largeButton(tr("Open Setup Help"), untrustedPart_);
    untrustedRow->addWidget(later_);
    untrustedRow->addWidget(openSetup_);
    untrustedRow->addStretch(1);
    column->addWidget(untrustedPart_);

    connect(startTutorial_, &QPushButton::clicked, this, [this] { done_(); });
    connect(later_, &QPushButton::clicked, this, [this] { done_(); });
    // Linux has no trust prompt to raise: the help window explains what to do. The window stays open.
    connect(openSetup_, &QPushButton::clicked, this, [this] { permission_.openSettings(); });

    // A plain window, not a dialog: Return presses the default button of the state shown.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] { defaultButton()->click(); });
    }

    bindPublished<bool>(this, permission_.trusted, [this](const bool& trusted) { showTrusted(trusted); });
}

QPushButton* OnboardingView::defaultButton() const {
    return trustedPart_->isHidden() ? openSetup_ : startTutorial_;
}

void OnboardingView::showTrusted(bool trusted) {
    trustedPart_->setVisible(trusted);
    untrustedPart_->setVisible(!trusted);
    startTutorial_->setDefault(trusted);
    openSetup_->setDefault(!trusted);
}

} // namespace ferlune
