/*
 * Hosts the PanelView in a frameless Qt popup. toggle and openAt show it, and fit sizes it to the
 * view's size hint plus the border and places it through PanelPlacement. The view's contentChanged
 * signal refits it while it is visible. It closes through Escape, the modal-dialog hook or Qt's
 * popup behaviour, and every hide emits closed.
 */
#include "PanelPopup.h"

#include "PanelPlacement.h"
#include "PanelView.h"
#include "UI/Controls/ModalDialog.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace ferlune {

PanelPopup::PanelPopup(PanelView* view, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), view_(view) {
    // A click on the tray icon that closes the popup must not reach the icon again and reopen it.
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(border, border, border, border);
    layout->addWidget(view_);
    // Only a visible popup is refitted; openAt fits before showing anyway.
    connect(view_, &PanelView::contentChanged, this, [this] {
        if (isVisible()) {
            fit();
        }
    });
    // A modal dialog must not open under a popup that holds the mouse and keyboard.
    ModalDialog::setBeforeModalHook([this] { close(); });
}

// Clears the hook so it never calls close on a destroyed popup.
PanelPopup::~PanelPopup() {
    ModalDialog::setBeforeModalHook({});
}

void PanelPopup::toggle(std::optional<QRect> icon) {
    if (isVisible()) {
        close();
    } else {
        openAt(icon);
    }
}

void PanelPopup::openAt(std::optional<QRect> icon) {
    icon_ = icon;
    // The panel does not follow changes while closed: bring it up to date before measuring it.
    view_->refreshIfStale();
    // fit runs before show so the window appears at its final size and place.
    fit();
    show();
    raise();
    activateWindow();
    Q_EMIT opened();
}

void PanelPopup::fit() {
    const QPoint pointer = QCursor::pos();
    // The screen is the one under the icon's centre, or under the pointer when the icon is
    // unknown. With no screen there it falls back to the primary screen, and with no screen at all
    // to a fixed rectangle.
    const QPoint anchor = icon_ && icon_->isValid() ? icon_->center() : pointer;
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    view_->adjustSize();
    // The border is added on both sides before the height is capped to the screen.
    const QSize size = PanelPlacement::capped(view_->sizeHint() + QSize(2 * border, 2 * border), available);
    setFixedSize(size);
    move(PanelPlacement::origin(icon_, pointer, available, size));
}

void PanelPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QColor PanelPopup::borderColor(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    // Each channel moves 45% of the way from the window colour toward the text colour: a white
    // window with black text gives a 0.55 grey.
    constexpr float share = 0.45F;
    return QColor::fromRgbF(window.redF() + (text.redF() - window.redF()) * share,
                            window.greenF() + (text.greenF() - window.greenF()) * share,
                            window.blueF() + (text.blueF() - window.blueF()) * share);
}

void PanelPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(QPen(borderColor(palette()), border));
    painter.setBrush(Qt::NoBrush);
    // The pen is border wide and centred on the path, so insetting the rectangle by half its width
    // keeps the whole stroke inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0));
}

// Emitted on every hide, whichever way the popup closed.
void PanelPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

} // namespace ferlune
