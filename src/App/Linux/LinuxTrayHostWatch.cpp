#include "LinuxTrayHostWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <X11/Xlib.h>

#include <cstdio>
#include <memory>

namespace ferlune {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

} // namespace

LinuxTrayHostWatch::LinuxTrayHostWatch() {
    timer_.setInterval(pollMilliseconds);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        if (present_) {
            return;
        }
        if (statusNotifierHost() || xembedTray()) {
            present_ = true;
            timer_.stop();
            if (onAppeared) {
                onAppeared();
            }
        }
    });
}

LinuxTrayHostWatch::~LinuxTrayHostWatch() = default;

bool LinuxTrayHostWatch::present() const {
    return present_;
}

void LinuxTrayHostWatch::start() {
    present_ = statusNotifierHost() || xembedTray();
    if (!present_) {
        timer_.start();
    }
}

bool LinuxTrayHostWatch::statusNotifierHost() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(service)) {
        return false;
    }
    QDBusMessage ask =
        QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << service << QStringLiteral("IsStatusNotifierHostRegistered");
    // A short wait: a hung watcher must not stall the main thread.
    const QDBusMessage answer = bus.call(ask, QDBus::Block, 300);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        return false;
    }
    return answer.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool LinuxTrayHostWatch::xembedTray() {
    static std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        return false;
    }
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display.get()));
    const Atom selection = XInternAtom(display.get(), name.c_str(), False);
    return XGetSelectionOwner(display.get(), selection) != None;
}

} // namespace ferlune
