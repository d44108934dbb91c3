#include "TrackpadPreview.h"

#include "UI/Controls/Names.h"
#include "UI/Controls/Style.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ferlune {
namespace {

QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    const double radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Insets `r` by `d` on every side; empty (none) when nothing is left.
std::optional<QRectF> inset(const QRectF& r, double d) {
    const QRectF inner = r.adjusted(d, d, -d, -d);
    if (inner.width() <= 0 || inner.height() <= 0) {
        return std::nullopt;
    }
    return inner;
}

} // namespace

TrackpadPreview::TrackpadPreview(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Trackpad preview"));
    setAccessibleDescription(explanation(live_.note));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TrackpadPreview::setState(const LiveSnapshot& live, const Feel& feel, EnumSet<Slot> activeSlots, bool showZones) {
    if (live == live_ && feel == feel_ && activeSlots == activeSlots_ && showZones == showZones_) {
        return;
    }
    live_ = live;
    feel_ = feel;
    activeSlots_ = activeSlots;
    showZones_ = showZones;
    setAccessibleDescription(explanation(live_.note));
    update();
}

QRectF TrackpadPreview::fitted(const QRectF& bounds, double widthMM, double heightMM) {
    if (!(widthMM > 0) || !(heightMM > 0) || bounds.isEmpty()) {
        return {};
    }
    const double scale = std::min(bounds.width() / widthMM, bounds.height() / heightMM);
    QRectF r(0, 0, widthMM * scale, heightMM * scale);
    r.moveCenter(bounds.center());
    return r;
}

void TrackpadPreview::draw(QPainter& p, const QRectF& canvas, const LiveSnapshot& live, const Feel& feel,
                           EnumSet<Slot> activeSlots, bool showZones, const QPalette& palette) {
    // A device that reported no size has no scale; drawing it would divide by zero.
    if (!(live.width > 0) || !(live.height > 0) || canvas.isEmpty()) {
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(canvas.topLeft());
    const double w = canvas.width();
    const double h = canvas.height();
    const double sx = w / live.width;
    const double sy = h / live.height;
    const QColor accent = Style::graphicAccent(palette);
    auto accentAt = [&accent](double opacity) {
        QColor c = accent;
        c.setAlphaF(static_cast<float>(opacity));
        return c;
    };

    const double radius = 0.08 * std::min(w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(Style::primary(palette, 0.06));
    p.drawRoundedRect(QRectF(0, 0, w, h), radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Style::primary(palette, 0.18), 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);

    if (showZones) {
        const double band = std::max(feel.edgeWidthMM, feel.cornerSizeMM);
        const double ew = feel.edgeWidthMM;
        for (Edge edge : allCases<Edge>()) {
            const double along = isVertical(edge) ? live.height : live.width;
            const double length = std::max(0.0, along - 2 * band);
            const ActiveArea area = feel.activeArea(edge);
            const double lo = band + area.start * length;
            const double hi = band + area.end * length;
            QRectF mm;
            switch (edge) {
            case Edge::left:
                mm = QRectF(0, live.height - hi, ew, hi - lo);
                break;
            case Edge::right:
                mm = QRectF(live.width - ew, live.height - hi, ew, hi - lo);
                break;
            case Edge::top:
                mm = QRectF(lo, 0, hi - lo, ew);
                break;
            case Edge::bottom:
                mm = QRectF(lo, live.height - ew, hi - lo, ew);
                break;
            }
            const auto zone = inset(QRectF(mm.x() * sx, mm.y() * sy, mm.width() * sx, mm.height() * sy), 1.5);
            if (!zone) {
                continue;
            }
            QColor fill = Style::primary(palette, 0.07);
            if (live.activeEdge == edge) {
                fill = accent;
            } else if (activeSlots.contains(slotFor(edge))) {
                fill = accentAt(0.28);
            }
            p.fillPath(capsule(*zone), fill);
            if (live.activeEdge != edge && activeSlots.contains(slotFor(edge))) {
                // The pale fill alone fades into dark backgrounds; its rim keeps the zone readable.
                p.strokePath(capsule(*zone), QPen(accent, 1));
            }
        }
        for (Corner corner : allCases<Corner>()) {
            const bool left = corner == Corner::topLeft || corner == Corner::bottomLeft;
            const bool top = corner == Corner::topLeft || corner == Corner::topRight;
            const QRectF mm(left ? 0 : live.width - band, top ? 0 : live.height - band, band, band);
            const auto square = inset(QRectF(mm.x() * sx, mm.y() * sy, mm.width() * sx, mm.height() * sy), 3);
            if (!square) {
                continue;
            }
            if (activeSlots.contains(slotFor(corner))) {
                p.setPen(QPen(accent, 1));
                p.setBrush(accentAt(0.22));
            } else {
                QPen pen(Style::primary(palette, 0.12), 1);
                pen.setDashPattern({2, 2});
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
            }
            p.drawEllipse(*square);
        }
    }

    for (const TouchPoint& touch : live.touches) {
        const QPointF centre(touch.x * sx, (live.height - touch.y) * sy);
        p.setBrush(touch.majorAxis > feel.palmThreshold ? QColor(255, 149, 0) : accent);
        QColor ring = Qt::white;
        ring.setAlphaF(0.9F);
        p.setPen(QPen(ring, 1.5));
        p.drawEllipse(centre, touchDiameter / 2, touchDiameter / 2);
    }
    p.restore();
}

void TrackpadPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(p, fitted(QRectF(rect()), live_.width, live_.height), live_, feel_, activeSlots_, showZones_, palette());
}

} // namespace ferlune
