#include "OverlayPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace ferlune {

OverlayPanel::OverlayPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::X11BypassWindowManagerHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

std::optional<Rect> OverlayPanel::screenUnderPointer() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return std::nullopt;
    }
    QRect area = screen->availableGeometry();
    return Rect{static_cast<double>(area.x()), static_cast<double>(area.y()), static_cast<double>(area.width()),
                static_cast<double>(area.height())};
}

void OverlayPanel::setInputTransparent(bool transparent) {
    setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
}

void OverlayPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, QColor(32, 32, 36, 220));
}

} // namespace ferlune
