#include "TrayStatusItem.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include <X11/Xlib.h>

namespace ferlune {

TrayStatusItem::TrayStatusItem() : icon_(std::make_unique<QSystemTrayIcon>()) {
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         // A left click is Trigger; a right click is Context (XEmbed) or ContextMenu (StatusNotifier),
                         // which Qt also reports as Context.
                         if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) && onClick) {
                             onClick();
                         }
                     });
}

TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::setIcon(const QIcon& icon) {
    icon_->setIcon(icon);
    // Shown with its first picture: a tray shows an empty place for an icon without one.
    if (!icon_->isVisible()) {
        icon_->show();
    }
}

void TrayStatusItem::setToolTip(const QString& text) {
    icon_->setToolTip(text);
}

QRect TrayStatusItem::geometry() const {
    const QRect reported = icon_->geometry();
    // An XEmbed tray reparents the icon's window into its own; Qt keeps the position inside the tray's window
    // (0, 0) and reports that as the place on screen. Ask the X server where the window really is.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr || !reported.isValid()) {
        return reported;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") != 0 || !widget->isVisible()) {
            continue;
        }
        Display* display = x11->display();
        int x = 0;
        int y = 0;
        ::Window child = 0;
        if (XTranslateCoordinates(display, static_cast<::Window>(widget->winId()), DefaultRootWindow(display), 0, 0, &x,
                                  &y, &child) != 0) {
            return QRect(QPoint(x, y), reported.size());
        }
    }
    return reported;
}

} // namespace ferlune
