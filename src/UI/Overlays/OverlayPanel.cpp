#include "OverlayPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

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

void OverlayPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // A repaint inside the panel (a level, a text) fills its rectangles plainly: only the rounded corners need the
    // antialiased outline, and a straight edge is covered whole either way.
    const QRect inner = rect().adjusted(cornerRadius, 0, -cornerRadius, 0);
    const QRect middle = rect().adjusted(0, cornerRadius, 0, -cornerRadius);
    const QRegion& dirty = event->region();
    if (std::all_of(dirty.begin(), dirty.end(),
                    [&](const QRect& part) { return inner.contains(part) || middle.contains(part); })) {
        for (const QRect& part : dirty) {
            painter.fillRect(part, backgroundColor());
        }
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, backgroundColor());
}

} // namespace ferlune
