/*
 * Draws the microphone badge as a translucent green or red pill with a white symbol and text, and
 * sizes it from that text. A state change updates the accessible name and the size hint, and the
 * owner resizes the window. A left-button press records where in the badge it was grabbed. Mouse
 * moves then drag the window by that offset, and the release reports the final corner through
 * onMoved.
 */
#include "MicBadgeView.h"

#include "UI/Controls/IconProvider.h"
#include "UI/Controls/Style.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ferlune {

namespace {

// Opaque here; paintEvent gives its own copy the fillOpacity alpha.
const QColor talkingGreen{40, 167, 69};
const QColor mutedRed{220, 53, 69};

} // namespace

MicBadgeView::MicBadgeView(State state, QWidget* parent) : OverlayPanel(parent), state_(state) {
    // Unlike other overlay panels, this one takes the mouse, so that its drag handlers receive
    // events.
    setInputTransparent(false);
    setToolTip(tr("Drag to move"));
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(text());
    resize(sizeHint());
}

void MicBadgeView::setState(State state) {
    if (state == state_) {
        return;
    }
    state_ = state;
    setAccessibleName(text());
    // The text's width depends on the state, so the size hint changes with it; the controller
    // resizes the window to the new hint.
    updateGeometry();
    update();
}

QString MicBadgeView::text() const {
    return state_ == State::talking ? tr("Talking") : tr("Microphone off");
}

QFont MicBadgeView::textFont() const {
    return Style::font(textPixels, QFont::DemiBold);
}

QSize MicBadgeView::sizeHint() const {
    const QFontMetrics metrics(textFont());
    const int textWidth = metrics.horizontalAdvance(text());
    // The content height is the taller of the symbol and a text line. For example, a 14-pixel
    // symbol beside a 17-pixel line gives 17 + 8 + 8 = 33.
    const int contentHeight = std::max(symbolPixels, metrics.height());
    return {horizontalPadding + symbolPixels + spacing + textWidth + horizontalPadding,
            verticalPadding + contentHeight + verticalPadding};
}

void MicBadgeView::announce() {
    setAccessibleName(text());
    // Sent whether or not the name changed, so that repeating a state still reports it.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void MicBadgeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = state_ == State::talking ? talkingGreen : mutedRed;
    fill.setAlphaF(static_cast<float>(fillOpacity));
    QPainterPath capsule;
    const QRectF area(rect());
    // A radius of half the height turns both ends into semicircles.
    capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.fillPath(capsule, fill);

    const QString symbolName = state_ == State::talking ? QStringLiteral("mic.fill") : QStringLiteral("mic.slash.fill");
    const QPixmap symbol = IconProvider::symbol(symbolName, symbolPixels, Qt::white, devicePixelRatioF());
    const int top = (height() - symbolPixels) / 2;
    painter.drawPixmap(QRect(horizontalPadding, top, symbolPixels, symbolPixels), symbol);
    painter.setFont(textFont());
    painter.setPen(Qt::white);
    const int textLeft = horizontalPadding + symbolPixels + spacing;
    // The text box runs from after the symbol to the right padding, with two spare pixels.
    painter.drawText(QRect(textLeft, 0, width() - textLeft - horizontalPadding + 2, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

void MicBadgeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The grab point is held inside the badge so that the badge follows the pointer without
        // jumping.
        grab_ = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
    }
}

void MicBadgeView::mouseMoveEvent(QMouseEvent* event) {
    if (grab_) {
        // Top-left equals the global pointer position minus the grab offset. For example, grabbed
        // at (10, 5) with the pointer at (500, 300), the badge moves to (490, 295).
        move(event->globalPosition().toPoint() - *grab_);
    }
}

void MicBadgeView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !grab_) {
        return;
    }
    move(event->globalPosition().toPoint() - *grab_);
    grab_.reset();
    setCursor(Qt::OpenHandCursor);
    // Fires once per drag, only on release.
    if (onMoved) {
        onMoved(pos());
    }
}

} // namespace ferlune
