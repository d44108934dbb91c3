#include "StatusIcon.h"

#include "UI/Controls/IconProvider.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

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

// `weight` thickens the lines (1: as designed).
void draw(QPainter& painter, bool paused, bool problem, bool muted, const QColor& color, qreal weight = 1) {
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal lineWidth = 1.3 * weight;
    QPen outline(color, lineWidth);
    if (paused) {
        // Qt's dash pattern counts in pen widths; the dashes keep their length in points.
        outline.setDashPattern({2.0 / lineWidth, 1.6 / lineWidth});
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
        painter.setPen(QPen(color, 1.4 * weight));
        painter.drawLine(flipped(3.5, 13), flipped(16.5, 3));
    }
    if (problem) {
        // A gap around the dot sets it apart from the outline it overlaps, also where both are small.
        const QPointF centre = flipped(17.5, 13.5);
        const qreal radius = 2.5 * std::min<qreal>(weight, 1.25);
        const qreal gap = 0.8 * weight;
        painter.setPen(Qt::NoPen);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setBrush(Qt::black);
        painter.drawEllipse(centre, radius + gap, radius + gap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(color);
        painter.drawEllipse(centre, radius, radius);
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

namespace {

// How far the rim reaches beyond each stroke, in pixels of a square `side` pixels wide.
int rimWidth(int side) {
    return std::max(1, qRound(side / 22.0));
}

// `picture` in one colour, keeping its coverage.
QImage tinted(const QImage& picture, const QColor& color) {
    QImage result = picture;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

// The glyph over its coverage grown by `width` pixels in the rim colour.
QImage withRim(const QImage& strokes, const QColor& rim, int reach) {
    const QImage edge = tinted(strokes, rim);
    QImage result(strokes.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            if (dx * dx + dy * dy <= reach * reach + reach) {
                painter.drawImage(QPoint(dx, dy), edge);
            }
        }
    }
    painter.drawImage(QPoint(0, 0), strokes);
    return result;
}

QImage blank(int side) {
    QImage image(QSize(side, side), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The microphone symbol, or the drawn trackpad, in the glyph colour inside a margin of `inset` pixels; its lines at
// least `minimumLine` pixels wide.
QImage glyph(const Inputs& inputs, const QColor& color, int side, int inset, qreal minimumLine) {
    const char* symbol = inputs.talking ? "mic.fill" : inputs.micMuted ? "mic.slash.fill" : nullptr;
    QImage image = blank(side);
    QPainter painter(&image);
    if (symbol != nullptr && IconProvider::hasOwnSymbol(symbol)) {
        painter.drawPixmap(inset, inset, IconProvider::symbol(symbol, side - 2 * inset, color));
        return image;
    }
    const qreal scale = static_cast<qreal>(side - 2 * inset) / width;
    painter.translate(inset, (side - height * scale) / 2);
    painter.scale(scale, scale);
    draw(painter, inputs.paused, inputs.problem, inputs.outputMuted, color,
         std::max<qreal>(1, minimumLine / (1.3 * scale)));
    return image;
}

QImage picture(const Inputs& inputs, const Ink& ink, int side) {
    if (!ink.rim) {
        return glyph(inputs, ink.glyph, side, 0, 0);
    }
    // Light lines thinner than a pixel and a half fade into the rim on small icons.
    const int rim = rimWidth(side);
    return withRim(glyph(inputs, ink.glyph, side, rim, 1.5), *ink.rim, rim);
}

double luminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

Ink rimmed() {
    return {.glyph = QColor(250, 250, 250), .rim = QColor(24, 24, 24)};
}

double contrast(const QColor& a, const QColor& b) {
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QImage square(bool paused, bool problem, bool muted, const Ink& ink, int side) {
    Inputs inputs;
    inputs.paused = paused;
    inputs.problem = problem;
    inputs.outputMuted = muted;
    return picture(inputs, ink, side);
}

std::vector<QImage> pictures(const Inputs& inputs, const Ink& ink) {
    std::vector<QImage> result;
    for (const int side : sizes) {
        result.push_back(picture(inputs, ink, side));
    }
    return result;
}

QIcon icon(const Inputs& inputs, const Ink& ink) {
    QIcon result;
    for (const QImage& image : pictures(inputs, ink)) {
        result.addPixmap(QPixmap::fromImage(image));
    }
    return result;
}

QString tooltip(const Inputs& inputs) {
    const QString separator = QStringLiteral(" — ");
    QString text = QStringLiteral("Ferlune");
    if (inputs.paused) {
        text += separator + tr("Paused");
    } else if (inputs.problem) {
        text += separator + (inputs.problemText.isEmpty() ? tr("Needs attention") : inputs.problemText);
    }
    if (inputs.outputMuted) {
        text += separator + tr("Muted");
    }
    if (inputs.micMuted) {
        text += separator + tr("Microphone off");
    }
    return text;
}

QString problemWords(const std::string& text) {
    QString words = QString::fromStdString(text).trimmed();
    // The first sentence: up to a full stop that ends a word and is followed by a space or the end.
    for (qsizetype at = words.indexOf('.'); at >= 0; at = words.indexOf('.', at + 1)) {
        if (at + 1 == words.size() || words.at(at + 1).isSpace()) {
            words.truncate(at);
            break;
        }
    }
    const QString name = QStringLiteral("Ferlune ");
    if (words.startsWith(name)) {
        words.remove(0, name.size());
        if (!words.isEmpty()) {
            words[0] = words.at(0).toUpper();
        }
    }
    return words;
}

} // namespace ferlune::StatusIcon
