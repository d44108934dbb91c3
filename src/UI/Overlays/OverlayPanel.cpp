#include "OverlayPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace ferlune {

OverlayPanel::OverlayPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void OverlayPanel::setInputTransparent(bool transparent) {
    if (transparent == isInputTransparent()) {
        return;
    }
    // The window flag is what empties the X window's input shape. Qt sets it with the mouse-event attribute on a
    // window, so the attribute changes first and the flag has the last word.
    const bool shown = isVisible();
    setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
    setWindowFlag(Qt::WindowTransparentForInput, transparent);
    if (shown) {
        show();
    }
}

bool OverlayPanel::isInputTransparent() const {
    return windowFlags().testFlag(Qt::WindowTransparentForInput);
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

void OverlayPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, QColor(32, 32, 36, 220));
}

} // namespace ferlune
