/*
 * Builds the first-run column: a symbol, a title, an intro, a box of numbered steps, a session
 * note, an explanation, and then one of two button parts. Trust in the permission monitor chooses
 * between the part with the check mark and tutorial button and the part with Later and Open Setup
 * Help. The monitor's gaps rebuild the steps, the note and the all-set line. The texts come from
 * static functions of AccessGaps alone, so they can be checked without a window. Return and Enter
 * ask defaultButton at the moment they fire, so they follow whichever part is shown.
 */
#include "Core/PermissionMonitor.h"
#include "Core/SessionLimits.h"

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
        // The fill is the text colour at 0.06, read from the palette at each paint, so it follows
        // a switch between light and dark.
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
        // The disc is the accent at 20% alpha, and the number on it is in full text colour so it
        // stays legible.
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
    // Focus must not make these buttons the default; showTrusted sets the default explicitly for
    // the part shown.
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
    // With a fixed-size constraint the window takes its content's size, so it grows or shrinks
    // when steps are rebuilt or a button part is swapped.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The class's width, not QWidget::width(): 520 − 2 × 30 margins = 460. The fixed width lets
    // the word-wrapped labels work out their heights.
    const int inner = width - 60;

    auto* symbol = new QLabel(this);
    // The pixmap is drawn again on each palette change so the symbol keeps the graphic accent of
    // the current theme.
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
    steps_ = new QVBoxLayout(box);
    steps_->setSpacing(10);
    steps_->setContentsMargins(14, 14, 14, 14);
    column->addWidget(box);

    // What this session lets the edges do, where that is not everything.
    sessionNote_ = wrapping(QString(), this);
    sessionNote_->setObjectName(QStringLiteral("sessionNote"));
    sessionNote_->setFont(Style::font(Style::captionPixels));
    sessionNote_->setFixedWidth(inner);
    column->addWidget(sessionNote_);

    auto* why =
        wrapping(tr("Why: Ferlune reads where your fingers are on the trackpad, presses the media keys for you, "
                    "keeps the pointer still while you slide and stops a corner double-tap from also "
                    "clicking. It never reads what you type or what is on screen."),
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
    Style::followPalette(check, [check] {
        // The success tone is brought to graphic contrast against the surface the check mark
        // actually sits on.
        check->setPixmap(IconProvider::symbol(QStringLiteral("checkmark.circle.fill"), Style::bodyPixels,
                                              Style::toneGraphic(Style::Tone::success, Style::surface(check)),
                                              check->devicePixelRatioF()));
    });
    allSet_ = new QLabel(tr("All set. Ferlune lives in the tray."), trustedPart_);
    Style::setToneText(allSet_, Style::Tone::success);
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

    // Both the tutorial and Later leave through the same callback; the view does not tell them
    // apart.
    connect(startTutorial_, &QPushButton::clicked, this, [this] { done_(); });
    connect(later_, &QPushButton::clicked, this, [this] { done_(); });
    // Linux has no trust prompt to raise: the help window explains what to do. The window stays open.
    connect(openSetup_, &QPushButton::clicked, this, [this] { permission_.openSettings(); });

    // A plain window, not a dialog: Return presses the default button of the state shown.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // defaultButton is asked at activation time, so the key follows the part shown at that
        // moment.
        connect(shortcut, &QShortcut::activated, this, [this] { defaultButton()->click(); });
    }

    // The two published values each drive one part: trust swaps the button parts, and the gaps
    // rebuild the steps and texts.
    bindPublished<bool>(this, permission_.trusted, [this](const bool& trusted) { showTrusted(trusted); });
    bindPublished<AccessGaps>(this, permission_.gaps, [this](const AccessGaps& gaps) { showSteps(gaps); });
}

QStringList OnboardingView::steps(const AccessGaps& gaps) {
    AccessGaps shown = gaps;
    // The uinput rule is needed only under Wayland, and only when holding the pointer or posting
    // keys is missing.
    const bool uinput = shown.wayland && (shown.noPointerHold || shown.noPostedKeys);
    // Once nothing that can be fixed is missing, the steps stay those of the usual way there.
    if (!shown.withholdsAccess() && !uinput) {
        // Forcing trackpadUnreadable yields the group steps. For example, with withholdsAccess()
        // false, no uinput need and no other flag set, the list is three lines: Click Open Setup
        // Help, Add yourself to the input group, Come back.
        shown.trackpadUnreadable = true;
    }
    QStringList list;
    // The help explains the input group and the uinput rule.
    if (shown.trackpadUnreadable || uinput) {
        // The help step comes first whenever the group or the uinput rule needs it.
        list << tr("Click “Open Setup Help”.");
    }
    if (shown.noSession) {
        list << tr("Start Ferlune from your desktop: it works in an X11 or a Wayland session.");
    }
    if (shown.noXTest) {
        list << tr("Turn on the X server’s XTest extension: without it Ferlune cannot press keys or click for you.");
    }
    if (shown.noXInput2) {
        list << tr("Turn on the X server’s XInput 2 extension: without it Ferlune cannot watch the pointer.");
    }
    if (shown.trackpadUnreadable) {
        list << tr("Add yourself to the input group as it shows, then log in again.");
    }
    if (uinput) {
        list << tr("Let Ferlune use /dev/uinput as it shows, so that it can hold the pointer still and press keys.");
    }
    if (shown.noTrackpad) {
        list << tr("Open the lid or connect a trackpad: Ferlune found none.");
    }
    // Access to the trackpad and trackpads coming are noticed while Ferlune runs; the session, the X server's
    // facilities and /dev/uinput are looked at once, at start.
    if (shown.noSession || shown.noXTest || shown.noXInput2) {
        list << tr("Then start Ferlune again in the new session.");
    } else if (uinput) {
        list << tr("Then start Ferlune again.");
    } else {
        list << tr("Come back: Ferlune notices by itself.");
    }
    return list;
}

QString OnboardingView::sessionNote(const AccessGaps& gaps) {
    // The result is empty outside Wayland, and showSteps hides the label then.
    if (!gaps.wayland) {
        return {};
    }
    // The note is the working line followed by one bullet line per missing capability.
    QString note = QString::fromStdString(SessionLimits::working(gaps));
    for (const std::string& line : SessionLimits::missing(gaps)) {
        note += QStringLiteral("\n• ") + QString::fromStdString(line);
    }
    return note;
}

QString OnboardingView::allSetText(const AccessGaps& gaps) {
    // Without a trackpad no edge works yet, whatever the session allows.
    if (gaps.noTrackpad) {
        return tr("Ferlune lives in the tray. The edges work once it finds a trackpad.");
    }
    // The edges work, but not all of them: "all set" would promise more than the session gives.
    if (gaps.wayland && gaps.helpCanFix()) {
        return tr("The edges work. Ferlune lives in the tray.");
    }
    return tr("All set. Ferlune lives in the tray.");
}

QStringList OnboardingView::shownSteps() const {
    QStringList shown;
    for (int i = 0; i < steps_->count(); ++i) {
        if (const QWidget* row = steps_->itemAt(i)->widget()) {
            // Each row widget built by showSteps holds one label named stepText; layout items
            // without a widget are skipped.
            shown << row->findChild<QLabel*>(QStringLiteral("stepText"))->text();
        }
    }
    return shown;
}

void OnboardingView::showSteps(const AccessGaps& gaps) {
    // takeAt returns null once the layout is empty, which ends the loop. Deleting a row also
    // deletes its number and label, which are its children.
    while (QLayoutItem* item = steps_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The all-set line is updated even while the trusted part is hidden, so it is current when
    // trust arrives.
    allSet_->setText(allSetText(gaps));
    sessionNote_->setText(sessionNote(gaps));
    sessionNote_->setVisible(gaps.wayland);
    QWidget* box = steps_->parentWidget();
    int number = 1;
    for (const QString& text : steps(gaps)) {
        auto* row = new QWidget(box);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        // Numbers count from 1 and are aligned to the top, so they stay beside the first line of a
        // wrapped step.
        layout->addWidget(new StepNumber(number++, row), 0, Qt::AlignTop);
        QLabel* label = wrapping(text, row);
        label->setObjectName(QStringLiteral("stepText"));
        layout->addWidget(label, 1);
        steps_->addWidget(row);
    }
}

QPushButton* OnboardingView::defaultButton() const {
    // isHidden reflects showTrusted's explicit hide even before the window is shown, when
    // isVisible would be false for both parts.
    return trustedPart_->isHidden() ? openSetup_ : startTutorial_;
}

void OnboardingView::showTrusted(bool trusted) {
    trustedPart_->setVisible(trusted);
    untrustedPart_->setVisible(!trusted);
    // The default flags mirror the Return shortcut, so the button drawn as default is the one
    // Return presses.
    startTutorial_->setDefault(trusted);
    openSetup_->setDefault(!trusted);
}

} // namespace ferlune
