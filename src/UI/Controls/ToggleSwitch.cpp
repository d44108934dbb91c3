/*
 * Draws an on/off switch as a checkable button. The track is filled with the palette's accent when
 * checked and with faint text colour when not, at half opacity when disabled. A white knob sits at
 * the matching end, and an accent outline is added while the switch has focus.
 */
#include "ToggleSwitch.h"

#include "Style.h"

#include <QPainter>

namespace ferlune {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const {
    return {38, 22};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is inset by 1 pixel so the focus outline, drawn half a pixel in from the edge,
    // stays outside it. At 38×22 the track is 36×20, with a radius of 10.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    QColor fill = isChecked() ? Style::accent(palette()) : Style::primary(palette(), 0.18);
    if (!isEnabled()) {
        fill.setAlphaF(fill.alphaF() * 0.5F);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    // The knob is 16 pixels with a 2-pixel gap. Checked, x = 37 − 2 − 16 = 19; unchecked, x = 1 +
    // 2 = 3.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.setPen(QPen(Style::primary(palette(), 0.15), 0.5));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Style::accent(palette()), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

} // namespace ferlune
