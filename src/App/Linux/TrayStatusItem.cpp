#include "TrayStatusItem.h"

#include "NotifierStatusItem.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QWidget>

// After Qt: Xlib defines macros (Bool, Status) that Qt's headers refuse to follow.
#include "Platform/X11/XServerLoss.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string>

namespace ferlune {

namespace {

Display* qtDisplay() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}

::Window trayWindow(Display* display) {
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
}

} // namespace

// Hears the tray's window change its announced colours, on a connection of its own to the X server.
class TrayStatusItem::ColourWatch {
public:
    explicit ColourWatch(TrayStatusItem& owner) : owner_(owner), display_(XServerLoss::open()) {
        if (!display_) {
            return;
        }
        colours_ = XInternAtom(display_.get(), "_NET_SYSTEM_TRAY_COLORS", False);
        readable_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_.get()), QSocketNotifier::Read);
        QObject::connect(readable_.get(), &QSocketNotifier::activated, &context_, [this] { read(); });
    }
    ~ColourWatch() {
        // The notifier goes before the connection whose socket it watches.
        readable_.reset();
        display_.reset();
    }
    ColourWatch(const ColourWatch&) = delete;
    ColourWatch& operator=(const ColourWatch&) = delete;

    // Watches `tray` from now on, unless it already does.
    void watch(::Window tray) {
        if (!display_ || tray == None || tray == tray_) {
            return;
        }
        tray_ = tray;
        XSelectInput(display_.get(), tray, PropertyChangeMask);
        XFlush(display_.get());
    }

private:
    void read() {
        bool changed = false;
        while (XPending(display_.get()) > 0) {
            XEvent event;
            XNextEvent(display_.get(), &event);
            changed = changed || (event.type == PropertyNotify && event.xproperty.window == tray_ &&
                                  event.xproperty.atom == colours_);
        }
        if (changed && owner_.onInkChanged) {
            owner_.onInkChanged();
        }
    }

    TrayStatusItem& owner_;
    XServerLoss::DisplayPtr display_;
    Atom colours_ = None;
    ::Window tray_ = None;
    std::unique_ptr<QSocketNotifier> readable_;
    QObject context_;
};

TrayStatusItem::TrayStatusItem()
    : icon_(std::make_unique<QSystemTrayIcon>()), colours_(std::make_unique<ColourWatch>(*this)) {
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

std::unique_ptr<StatusItem> makeStatusItem(TrayKind kind) {
    if (kind == TrayKind::statusNotifier) {
        return std::make_unique<NotifierStatusItem>();
    }
    return std::make_unique<TrayStatusItem>();
}

StatusIcon::Ink TrayStatusItem::ink() const {
    if (Display* display = qtDisplay()) {
        colours_->watch(trayWindow(display));
    }
    if (const std::optional<QColor> foreground = announcedForeground()) {
        return {.glyph = *foreground};
    }
    return StatusIcon::rimmed();
}

std::optional<QColor> TrayStatusItem::announcedForeground() {
    Display* display = qtDisplay();
    if (display == nullptr) {
        return std::nullopt;
    }
    const ::Window tray = trayWindow(display);
    if (tray == None) {
        return std::nullopt;
    }
    // Four colours of red, green and blue from 0 to 65535 each: foreground, error, warning, success.
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom colours = XInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False);
    std::optional<QColor> result;
    if (XGetWindowProperty(display, tray, colours, 0, 12, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_CARDINAL && format == 32 && count >= 3 && data != nullptr) {
        // Format 32 properties come as longs, whatever their size.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        const auto channel = [](unsigned long value) { return static_cast<int>(std::min(value, 65535UL) >> 8U); };
        result = QColor(channel(values[0]), channel(values[1]), channel(values[2]));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return result;
}

} // namespace ferlune
