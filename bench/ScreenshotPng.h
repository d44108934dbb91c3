#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include <string>

namespace ferlune::bench {

// The PNG of a screenshot-like picture of `size`: a flat colour that `seed` picks (hue `seed * hueStep`) with a row
// of scattered pixels every `rowStep` lines, so that each seed compresses to a different file of a realistic size.
inline std::string screenshotPng(QSize size, int seed, int hueStep, int rowStep) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * hueStep % 360, 120, 200));
    for (int y = 0; y < image.height(); y += rowStep) {
        for (int x = 0; x < image.width(); x += 3) {
            image.setPixel(x, y, static_cast<QRgb>(x * y * (seed + 1)));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString();
}

} // namespace ferlune::bench
