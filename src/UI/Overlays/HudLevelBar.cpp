#include "HudLevelBar.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>
#include <cmath>

namespace ferlune {

HudLevelBar::HudLevelBar(QWidget* parent) : QWidget(parent) {}

void HudLevelBar::setValue(int value) {
    value = std::clamp(value, 0, 100);
    if (value == value_) {
        return;
    }
    value_ = value;
    update();
}

QPixmap HudLevelBar::drawn(int value) {
    const qreal ratio = devicePixelRatioF();
    if (ratio != drawingsRatio_) {
        // Moved to a screen of another pixel density.
        drawings_.clear();
        drawingsRatio_ = ratio;
    }
    if (const auto found = drawings_.constFind(value); found != drawings_.constEnd()) {
        return *found;
    }
    QPixmap pixmap(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.rect = QRect(QPoint(0, 0), size());
    option.minimum = 0;
    option.maximum = 100;
    option.progress = value;
    option.textVisible = false;
    option.state |= QStyle::State_Horizontal;
    QPainter painter(&pixmap);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
    painter.end();
    drawings_.insert(value, pixmap);
    return pixmap;
}

void HudLevelBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, drawn(value_));
}

void HudLevelBar::resizeEvent(QResizeEvent* event) {
    drawings_.clear();
    QWidget::resizeEvent(event);
}

void HudLevelBar::changeEvent(QEvent* event) {
    // A new style, palette or screen draws differently.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::EnabledChange) {
        drawings_.clear();
    }
    QWidget::changeEvent(event);
}

} // namespace ferlune
