#include "MicBadge.h"

#include "IconProvider.h"

#include <QPainter>
#include <QPainterPath>

namespace ferlune {

MicBadgeController::MicBadgeController(Coordinator&, SettingsStore&) {}

MicBadgeController::~MicBadgeController() = default;

MicBadgeView::MicBadgeView(MicBadgeController::State state, QWidget* parent) : QWidget(parent), state_(state) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize MicBadgeView::sizeHint() const {
    return {56, 56};
}

void MicBadgeView::paintEvent(QPaintEvent*) {
    if (state_ == MicBadgeController::State::hidden) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = state_ == MicBadgeController::State::muted ? QColor(200, 40, 40) : QColor(40, 160, 70);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    const QString symbol =
        state_ == MicBadgeController::State::muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill");
    const int size = width() / 2;
    painter.drawPixmap((width() - size) / 2, (height() - size) / 2, IconProvider::symbol(symbol, size, Qt::white));
}

} // namespace ferlune
