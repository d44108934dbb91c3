/*
 * Draws a preset's eight slot actions as a small rounded card and shows a tool tip for the mark
 * under the pointer. markPosition gives each slot a spot as fractions of the card, and paintEvent
 * and slotAt both scale that spot by the current widget size, so what is drawn and what is
 * hit-tested stay in line. setSlots renames the accessibility element and repaints only when the
 * map really changes. Kinds none and asUsual are drawn as a faint dot and get no tool tip; every
 * other kind is drawn as its symbol.
 */
#include "PresetThumbnail.h"

#include "UI/Controls/IconProvider.h"
#include "UI/Controls/Names.h"
#include "UI/Controls/Style.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace ferlune {
namespace {

// True for the two kinds that are drawn as a plain dot and that get no tool tip.
bool showsDot(const ActionConfig& config) {
    return config.kind == ActionKind::none || config.kind == ActionKind::asUsual;
}

} // namespace

PresetThumbnail::PresetThumbnail(double width, QWidget* parent) : QWidget(parent), width_(width) {
    // The height is 0.62 of the width, and both are rounded to whole pixels; a width of 100 fixes
    // the widget at 100 × 62.
    setFixedSize(static_cast<int>(std::lround(width_)), static_cast<int>(std::lround(0.62 * width_)));
    // Named from the slots held at construction, so the element has a name before any setSlots
    // call.
    setAccessibleName(summary(slots_));
}

QSize PresetThumbnail::sizeHint() const {
    return {static_cast<int>(std::lround(width_)), static_cast<int>(std::lround(0.62 * width_))};
}

void PresetThumbnail::setSlots(const SlotMap& slots) {
    // An equal map returns early, skipping both the accessibility rename and the repaint.
    if (slots == slots_) {
        return;
    }
    slots_ = slots;
    setAccessibleName(summary(slots_));
    update();
}

QString PresetThumbnail::summary(const SlotMap& slots) {
    QStringList parts;
    // The parts follow allCases order; only kind none is left out, so asUsual slots are still
    // listed.
    for (Slot slot : allCases<Slot>()) {
        const ActionConfig& config = entryOrNone(slots, slot);
        if (config.kind != ActionKind::none) {
            parts << title(slot) + QStringLiteral(": ") + title(config.kind);
        }
    }
    return parts.join(QStringLiteral(", "));
}

QPointF PresetThumbnail::markPosition(Slot slot) {
    switch (slot) {
    case Slot::cornerTopLeft:
        return {0.12, 0.17};
    case Slot::edgeTop:
        return {0.5, 0.17};
    case Slot::cornerTopRight:
        return {0.88, 0.17};
    case Slot::edgeLeft:
        return {0.12, 0.5};
    case Slot::edgeRight:
        return {0.88, 0.5};
    case Slot::cornerBottomLeft:
        return {0.12, 0.83};
    case Slot::edgeBottom:
        return {0.5, 0.83};
    case Slot::cornerBottomRight:
        return {0.88, 0.83};
    }
    // Reached only for a value outside the listed cases; it gives the top-left corner of the card.
    return {};
}

std::optional<Slot> PresetThumbnail::slotAt(const QPointF& point) const {
    // The hit box is a square reaching 0.07 of the width each way around a mark's centre; the
    // first slot in allCases order that matches wins. With a width of 100, the top-left mark sits
    // at (12, 10.54), and points up to 7 px away in x and in y hit it.
    const double reach = 0.07 * width_;
    for (Slot slot : allCases<Slot>()) {
        const QPointF f = markPosition(slot);
        const QPointF centre(f.x() * width(), f.y() * height());
        if (std::abs(point.x() - centre.x()) <= reach && std::abs(point.y() - centre.y()) <= reach) {
            return slot;
        }
    }
    return std::nullopt;
}

bool PresetThumbnail::event(QEvent* event) {
    // The tool tip is handled entirely here, and true stops QWidget from showing one of its own;
    // the pointer over a dot or over no mark hides any tip that is showing.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto slot = slotAt(help->pos());
        if (slot && !showsDot(entryOrNone(slots_, *slot))) {
            QToolTip::showText(help->globalPos(),
                               tr("%1: %2").arg(title(*slot), title(entryOrNone(slots_, *slot).kind)), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void PresetThumbnail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const double radius = cornerRadius();
    p.setPen(Qt::NoPen);
    p.setBrush(Style::primary(palette(), 0.06));
    p.drawRoundedRect(QRectF(0, 0, w, h), radius, radius);
    // The border lies inside the shape's edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Style::primary(palette(), 0.15), 1));
    // Inset by half a pixel so that the 1-pixel pen covers the pixel rows just inside the fill;
    // the radius shrinks by the same half pixel so that the curve stays concentric.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius - 0.5, radius - 0.5);

    // Both sizes scale with the width; at a width of 100 a symbol is 10 px and a dot is 3.5 px
    // across.
    const double symbolSize = 0.1 * width_;
    const double dot = 0.035 * width_;
    // The pixmap is rendered for the screen's pixel density, so symbols stay sharp on high-density
    // displays.
    const qreal dpr = devicePixelRatioF();
    for (Slot slot : allCases<Slot>()) {
        const QPointF f = markPosition(slot);
        const QPointF centre(f.x() * w, f.y() * h);
        const ActionConfig& config = entryOrNone(slots_, slot);
        if (showsDot(config)) {
            p.setPen(Qt::NoPen);
            p.setBrush(Style::primary(palette(), 0.12));
            p.drawEllipse(centre, dot / 2, dot / 2);
            continue;
        }
        // Edges use the accent colour, while corners use the primary colour at 0.75.
        const QColor color = isEdge(slot) ? Style::graphicAccent(palette()) : Style::primary(palette(), 0.75);
        // Kept at 1 pixel or more, so a very small card still asks for a valid pixmap size.
        const int pixels = std::max(1, static_cast<int>(std::lround(symbolSize)));
        const QPixmap image = IconProvider::symbol(symbol(config.kind), pixels, color, dpr);
        // Shifting by half the size puts the image's centre on the mark.
        p.drawPixmap(QPointF(centre.x() - pixels / 2.0, centre.y() - pixels / 2.0), image);
    }
}

} // namespace ferlune
