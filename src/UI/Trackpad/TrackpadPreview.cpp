#include "TrackpadPreview.h"

#include "UI/Controls/Names.h"
#include "UI/Controls/PictureCopy.h"
#include "UI/Controls/Style.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <iterator>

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
    // Only the touches moved: the pad's picture stays, and only where a touch was or is now is drawn again.
    const bool touchesOnly = feel == feel_ && activeSlots == activeSlots_ && showZones == showZones_ &&
                             live.width == live_.width && live.height == live_.height &&
                             live.activeEdge == live_.activeEdge;
    const QRegion before = touchesOnly ? touchArea(live_) : QRegion();
    if (live.note != live_.note) {
        setAccessibleDescription(explanation(live.note));
    }
    live_ = live;
    feel_ = feel;
    activeSlots_ = activeSlots;
    showZones_ = showZones;
    if (touchesOnly) {
        update(before.united(touchArea(live_)));
    } else {
        update();
    }
}

QRegion TrackpadPreview::touchArea(const LiveSnapshot& live) const {
    const QRectF canvas = fitted(QRectF(rect()), live.width, live.height);
    QRegion area;
    if (canvas.isEmpty()) {
        return area;
    }
    const double sx = canvas.width() / live.width;
    const double sy = canvas.height() / live.height;
    // The ring's pen and the antialiasing reach a little beyond the touch's diameter.
    const double reach = touchDiameter / 2 + 3;
    for (const TouchPoint& touch : live.touches) {
        const QPointF centre = canvas.topLeft() + QPointF(touch.x * sx, (live.height - touch.y) * sy);
        area += QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
    }
    return area;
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
    drawPad(p, canvas, live, feel, activeSlots, showZones, palette);
    drawTouches(p, canvas, live, feel, palette);
}

void TrackpadPreview::drawPad(QPainter& p, const QRectF& canvas, const LiveSnapshot& live, const Feel& feel,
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

    p.restore();
}

void TrackpadPreview::drawTouches(QPainter& p, const QRectF& canvas, const LiveSnapshot& live, const Feel& feel,
                                  const QPalette& palette) {
    if (!(live.width > 0) || !(live.height > 0) || canvas.isEmpty() || live.touches.empty()) {
        return;
    }
    const double sx = canvas.width() / live.width;
    const double sy = canvas.height() / live.height;
    const QColor accent = Style::graphicAccent(palette);
    QColor ring = Qt::white;
    ring.setAlphaF(0.9F);
    // Each touch is drawn in bands a few pixels high. A small antialiased disc is made of many short spans of
    // differing coverage, and Qt's raster painter shares a fill of that many spans out over its thread pool,
    // waking its threads for every frame the finger moves; a band holds too few for that. The bands only clip:
    // the picture is the same.
    // The ring and its antialiasing reach a little beyond the diameter.
    const double reach = touchDiameter / 2 + 3;
    for (const TouchPoint& touch : live.touches) {
        const QPointF centre(touch.x * sx, (live.height - touch.y) * sy);
        const QRect bounds =
            QRectF(canvas.topLeft() + centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)).toAlignedRect();
        for (int top = bounds.top(); top <= bounds.bottom(); top += touchBandHeight) {
            p.save();
            p.setClipRect(QRect(bounds.left(), top, bounds.width(), touchBandHeight), Qt::IntersectClip);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(canvas.topLeft());
            p.setBrush(touch.majorAxis > feel.palmThreshold ? QColor(255, 149, 0) : accent);
            p.setPen(QPen(ring, 1.5));
            p.drawEllipse(centre, touchDiameter / 2, touchDiameter / 2);
            p.restore();
        }
    }
}

TrackpadPreview::PadLook TrackpadPreview::padLook(qreal ratio) const {
    return PadLook{.size = size(),
                   .ratio = ratio,
                   .palette = palette().cacheKey(),
                   .width = live_.width,
                   .height = live_.height,
                   .activeEdge = live_.activeEdge,
                   .feel = feel_,
                   .activeSlots = activeSlots_,
                   .showZones = showZones_};
}

void TrackpadPreview::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // The density of what is painted on: the screen's, or a picture's when the preview is rendered into one.
    const qreal ratio = p.paintEngine()->paintDevice()->devicePixelRatioF();
    const QRectF canvas = fitted(QRectF(rect()), live_.width, live_.height);
    const PadLook look = padLook(ratio);
    auto kept = std::find_if(pads_.begin(), pads_.end(), [&](const auto& pad) { return pad.first == look; });
    if (kept == pads_.end()) {
        QPixmap pad((QSizeF(size()) * ratio).toSize());
        pad.setDevicePixelRatio(ratio);
        pad.fill(Qt::transparent);
        QPainter padPainter(&pad);
        drawPad(padPainter, canvas, live_, feel_, activeSlots_, showZones_, palette());
        padPainter.end();
        ++padsDrawn_;
        if (pads_.size() == keptPads) {
            pads_.erase(pads_.begin());
        }
        pads_.emplace_back(look, std::move(pad));
        kept = std::prev(pads_.end());
    }
    copyPicture(p, event->region(), QPointF(0, 0), kept->second);
    drawTouches(p, canvas, live_, feel_, palette());
}

} // namespace ferlune
