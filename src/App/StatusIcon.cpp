#include "StatusIcon.h"

#include "UI/Controls/IconProvider.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

namespace ferlune::StatusIcon {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("StatusIcon", text);
}

// The drawing is given with its origin at the bottom left and y upward; Qt's grows downward.
QRectF flipped(qreal x, qreal y, qreal w, qreal h) {
    return {x, height - y - h, w, h};
}

QPointF flipped(qreal x, qreal y) {
    return {x, height - y};
}

} // namespace

namespace {

void draw(QPainter& painter, bool paused, bool problem, bool muted, const QColor& color) {
    painter.setRenderHint(QPainter::Antialiasing);

    QPen outline(color, 1.3);
    if (paused) {
        // Qt's dash pattern counts in pen widths.
        outline.setDashPattern({2.0 / 1.3, 1.6 / 1.3});
    }
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(flipped(2, 2.5, 16, 11), 2.5, 2.5);
    if (!paused) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(flipped(14.3, 5, 1.6, 6), 0.8, 0.8);
        painter.drawRoundedRect(flipped(5, 4.2, 8, 1.6), 0.8, 0.8);
    }
    if (muted) {
        painter.setPen(QPen(color, 1.4));
        painter.drawLine(flipped(3.5, 13), flipped(16.5, 3));
    }
    if (problem) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(flipped(15, 11, 5, 5));
    }
}

} // namespace

QImage make(bool paused, bool problem, bool muted, const QColor& color, qreal scale) {
    QImage image(QSize(qRound(width * scale), qRound(height * scale)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    draw(painter, paused, problem, muted, color);
    return image;
}

QImage square(bool paused, bool problem, bool muted, const QColor& color, int side) {
    QImage image(QSize(side, side), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const qreal scale = static_cast<qreal>(side) / width;
    painter.translate(0, (side - height * scale) / 2);
    painter.scale(scale, scale);
    draw(painter, paused, problem, muted, color);
    return image;
}

QIcon icon(const Inputs& inputs, const QColor& color) {
    const char* symbol = inputs.talking ? "mic.fill" : inputs.micMuted ? "mic.slash.fill" : nullptr;
    const bool ownSymbol = symbol != nullptr && IconProvider::hasOwnSymbol(symbol);
    QIcon result;
    for (const int side : sizes) {
        result.addPixmap(
            ownSymbol ? IconProvider::symbol(symbol, side, color)
                      : QPixmap::fromImage(square(inputs.paused, inputs.problem, inputs.outputMuted, color, side)));
    }
    return result;
}

QString tooltip(const Inputs& inputs) {
    const QString separator = QStringLiteral(" — ");
    QString text = QStringLiteral("Ferlune");
    if (inputs.paused) {
        text += separator + tr("Paused");
    } else if (inputs.problem) {
        text += separator + tr("Needs attention");
    }
    if (inputs.outputMuted) {
        text += separator + tr("Muted");
    }
    if (inputs.micMuted) {
        text += separator + tr("Microphone off");
    }
    return text;
}

} // namespace ferlune::StatusIcon
