/*
 * Pads a content widget on every side inside a vertical layout and paints a rounded rectangle
 * behind it, filled with Style's primary colour for the palette at fillOpacity; the same opacity
 * is stored under Style's surface-fill property.
 */
#include "Card.h"

#include "UI/Controls/Style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ferlune {

Card::Card(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setProperty(Style::surfaceFillProperty, fillOpacity);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, Style::primary(palette(), fillOpacity));
}

} // namespace ferlune
