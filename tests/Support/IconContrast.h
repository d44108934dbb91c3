#pragma once

#include "App/StatusIcon.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <vector>

namespace ferlune {

// What a user sees of a tray icon on a panel: the pixels that stand out from the panel's colour by 3:1 or more.
struct SeenInk {
    std::vector<bool> mask;
    int count = 0;
};

// `picture` as a panel of colour `panel` composites it.
inline QImage onPanel(const QImage& picture, const QColor& panel) {
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(panel);
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture);
    return shown;
}

// The pixels of `shown` (a picture on the panel, or the panel's pixels grabbed from the screen) that differ from
// `panel` by at least `ratio`.
inline SeenInk seenInk(const QImage& shown, const QColor& panel, double ratio = 3.0) {
    SeenInk ink;
    ink.mask.resize(static_cast<size_t>(shown.width()) * shown.height());
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const bool seen = StatusIcon::contrast(QColor(shown.pixel(x, y)), panel) >= ratio;
            ink.mask[static_cast<size_t>(y) * shown.width() + x] = seen;
            ink.count += seen ? 1 : 0;
        }
    }
    return ink;
}

// How many pixels are seen in one picture and not in the other.
inline int differing(const SeenInk& a, const SeenInk& b) {
    int count = 0;
    for (size_t i = 0; i < a.mask.size() && i < b.mask.size(); ++i) {
        count += a.mask[i] != b.mask[i] ? 1 : 0;
    }
    return count;
}

} // namespace ferlune
