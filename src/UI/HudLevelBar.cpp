#include "HudLevelBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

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

void HudLevelBar::paintEvent(QPaintEvent* /*event*/) {
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.minimum = 0;
    option.maximum = 100;
    option.progress = value_;
    option.textVisible = false;
    option.state |= QStyle::State_Horizontal;
    QPainter painter(this);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}

} // namespace ferlune
