#include "HudLevelBar.h"

#include "OverlayPanel.h"
#include "UI/Controls/Style.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ferlune {

namespace {

// The smallest contrast of the level against the empty track beside it; against the panel it is then above 4:1.
constexpr double fillContrast = 2.0;

QPixmap capsule(QSize pixels, qreal ratio, const QColor& color) {
    QPixmap pixmap(pixels);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF shape(QPointF(0, 0), QSizeF(pixels) / ratio);
    const qreal radius = shape.height() / 2;
    painter.drawRoundedRect(shape, radius, radius);
    return pixmap;
}

} // namespace

HudLevelBar::HudLevelBar(QWidget* parent) : QWidget(parent) {
    // The bar paints the panel behind it itself, so that a new level repaints the bar alone and not the panel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HudLevelBar::setValue(int value) {
    value = std::clamp(value, 0, 100);
    if (value == value_) {
        return;
    }
    value_ = value;
    update();
}

QColor HudLevelBar::fillColor() const {
    // The track as it shows on the panel.
    const QColor panel = OverlayPanel::backgroundColor();
    const QColor track = trackColor();
    const double alpha = track.alphaF();
    const auto over = [alpha](int top, int below) {
        return static_cast<int>(std::lround(top * alpha + below * (1 - alpha)));
    };
    const QColor trackOnPanel(over(track.red(), panel.red()), over(track.green(), panel.green()),
                              over(track.blue(), panel.blue()));
    return Style::withContrast(Style::accent(palette()), trackOnPanel, fillContrast);
}

QColor HudLevelBar::trackColor() {
    return QColor(255, 255, 255, 56);
}

void HudLevelBar::drawPictures(qreal ratio) {
    const QSize pixels(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
    track_ = capsule(pixels, ratio, trackColor());
    full_ = capsule(pixels, ratio, fillColor());
}

void HudLevelBar::paintEvent(QPaintEvent* /*event*/) {
    const qreal ratio = devicePixelRatioF();
    if (track_.isNull() || track_.devicePixelRatio() != ratio) {
        drawPictures(ratio);
    }
    QPainter painter(this);
    // The panel's fill replaces what lies there, which is nothing when the bar is repainted alone and the panel's
    // own fill when the whole window is.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), OverlayPanel::backgroundColor());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(0, 0, track_);
    // In device pixels: the level's width of the full bar, its rounded right end included.
    const int widthPixels = full_.width();
    const int filled = static_cast<int>(std::lround(widthPixels * value_ / 100.0));
    if (filled == 0) {
        return;
    }
    const int end = std::min(filled, full_.height()) / 2;
    const int body = filled - end;
    const int heightPixels = full_.height();
    const auto logical = [ratio](int x, int w, int h) { return QRectF(x / ratio, 0, w / ratio, h / ratio); };
    painter.drawPixmap(logical(0, body, heightPixels), full_, QRectF(0, 0, body, heightPixels));
    if (end > 0) {
        painter.drawPixmap(logical(body, end, heightPixels), full_, QRectF(widthPixels - end, 0, end, heightPixels));
    }
}

void HudLevelBar::resizeEvent(QResizeEvent* event) {
    track_ = {};
    full_ = {};
    QWidget::resizeEvent(event);
}

void HudLevelBar::changeEvent(QEvent* event) {
    // The accent follows the palette.
    if (event->type() == QEvent::PaletteChange) {
        track_ = {};
        full_ = {};
    }
    QWidget::changeEvent(event);
}

} // namespace ferlune
