#include "PanelPlacement.h"

#include <algorithm>

namespace ferlune {

namespace {

int clampInto(int position, int length, int areaStart, int areaLength) {
    // A panel longer than the area starts at the area's start.
    return std::max(areaStart, std::min(position, areaStart + areaLength - length));
}

} // namespace

QPoint PanelPlacement::origin(std::optional<QRect> icon, QPoint pointer, QRect available, QSize size) {
    QPoint wanted;
    if (icon && icon->isValid()) {
        // QRect's centre rounds down by a pixel; the exact middle keeps the panel centred on even-sized icons.
        const int x = icon->x() + icon->width() / 2 - size.width() / 2;
        const bool iconInTopHalf = icon->y() + icon->height() / 2 < available.y() + available.height() / 2;
        const int y = iconInTopHalf ? icon->bottom() + 1 + gap : icon->top() - gap - size.height();
        wanted = QPoint(x, y);
    } else {
        wanted = pointer;
    }
    return QPoint(clampInto(wanted.x(), size.width(), available.x(), available.width()),
                  clampInto(wanted.y(), size.height(), available.y(), available.height()));
}

QSize PanelPlacement::capped(QSize wanted, QRect available) {
    return QSize(wanted.width(), std::min(wanted.height(), available.height()));
}

} // namespace ferlune
