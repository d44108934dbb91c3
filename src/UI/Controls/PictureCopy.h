#pragma once

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>

namespace ferlune {

// Copies a picture kept for repaints (drawn once, in the painter's density) onto `painter` at `at`, within `area`
// only (a paint event's region), one rectangle of it at a time. Clipped to a single rectangle, Qt's raster painter
// copies or blends the picture's rows on the calling thread; clipped to an area of several rectangles, it fills
// the picture line by line and shares the lines out over its thread pool, waking several threads for one repaint.
inline void copyPicture(QPainter& painter, const QRegion& area, const QPointF& at, const QImage& picture) {
    painter.save();
    for (const QRect& part : area) {
        painter.setClipRect(part);
        painter.drawImage(at, picture);
    }
    painter.restore();
}

inline void copyPicture(QPainter& painter, const QRegion& area, const QPointF& at, const QPixmap& picture) {
    painter.save();
    for (const QRect& part : area) {
        painter.setClipRect(part);
        painter.drawPixmap(at, picture);
    }
    painter.restore();
}

} // namespace ferlune
