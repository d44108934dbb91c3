#include "IconTile.h"

#include "UI/Controls/IconProvider.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace ferlune {

namespace {
// The symbol's share of the tile's side, and the corner radius's.
constexpr double symbolShare = 0.55;
constexpr double cornerShare = 0.24;
} // namespace

IconTile::IconTile(QString symbol, QColor color, int size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), color_(std::move(color)), size_(size) {
    setFixedSize(size, size);
    // The title beside the tile carries the meaning.
    setAccessibleName({});
    setFocusPolicy(Qt::NoFocus);
}

void IconTile::setTile(const QString& symbol, const QColor& color) {
    symbol_ = symbol;
    color_ = color;
    update();
}

QPixmap IconTile::render(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio) {
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, symbol, color, size);
    return pixmap;
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, symbol_, color_, size_);
}

void IconTile::paint(QPainter& painter, const QString& symbol, const QColor& color, int size) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, size, size), cornerShare * size, cornerShare * size);
    // A gentle top-to-bottom gradient of the colour, lighter at the top.
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, color.lighter(118));
    gradient.setColorAt(1, color);
    painter.fillPath(tile, gradient);

    const int glyph = static_cast<int>(std::lround(symbolShare * size));
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    QPixmap image = IconProvider::symbol(symbol, static_cast<int>(std::ceil(glyph * ratio)), Qt::white);
    image.setDevicePixelRatio(ratio);
    const double offset = (size - glyph) / 2.0;
    painter.drawPixmap(QRectF(offset, offset, glyph, glyph), image, QRectF(image.rect()));
}

} // namespace ferlune
