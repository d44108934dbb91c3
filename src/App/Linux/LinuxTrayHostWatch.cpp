/*
 * Tells the program which kind of tray the desktop offers now, and calls onChanged when that
 * changes. start() takes a first answer silently, then listens to the session bus and to a second
 * X connection. Every bus signal or selection event only restarts the zero-interval lookSoon_
 * timer, so a burst of them ends in one look() on the next turn of the event loop. look() asks
 * lookNow() again and reports only a real change of kind_. The half-second poll_ timer runs only
 * when neither listener could be set up.
 */
#include "LinuxTrayHostWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QSocketNotifier>

// After Qt: Xlib defines macros (Bool, Status) that Qt's headers refuse to follow.
#include "Platform/X11/XServerLoss.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <memory>
#include <string>

namespace ferlune {

namespace {

// Used both as the watcher's bus name and as its interface name.
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

QStringList hostSignals() {
    return {QStringLiteral("StatusNotifierHostRegistered"), QStringLiteral("StatusNotifierHostUnregistered")};
}

// The selection is per screen: on screen 0 the atom is _NET_SYSTEM_TRAY_S0. False lets the server
// create the atom, so its owner can be asked for or watched before any tray has named it.
Atom traySelection(Display* display) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    return XInternAtom(display, name.c_str(), False);
}

} // namespace

// A connection of its own to the X server that hears when the tray selection changes owner.
struct LinuxTrayHostWatch::TraySelection {
    XServerLoss::DisplayPtr display;
    std::unique_ptr<QSocketNotifier> readable;
};

LinuxTrayHostWatch::LinuxTrayHostWatch() {
    poll_.setInterval(pollMilliseconds);
    // The timer is its own context object, so the lambda goes with the timer and is never called
    // on a destroyed watch.
    QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { look(); });
    lookSoon_.setSingleShot(true);
    // Starting a single-shot, zero-interval timer that is already pending only restarts it, so
    // many signals in one turn become one look().
    lookSoon_.setInterval(0);
    QObject::connect(&lookSoon_, &QTimer::timeout, &lookSoon_, [this] { look(); });
}

LinuxTrayHostWatch::~LinuxTrayHostWatch() {
    stopListening();
}

TrayKind LinuxTrayHostWatch::kind() const {
    return kind_;
}

void LinuxTrayHostWatch::start() {
    // The first answer is stored without calling onChanged; only later differences are reported.
    kind_ = lookNow();
    const bool bus = listenToTheBus();
    const bool x = listenToTheXServer();
    if (!bus && !x) {
        poll_.start();
    }
    // A change between the first look and the listening is not missed.
    lookSoon_.start();
}

TrayKind LinuxTrayHostWatch::lookNow() {
    if (statusNotifierHost()) {
        return TrayKind::statusNotifier;
    }
    // The StatusNotifier host wins when both kinds are there.
    return xembedTray() ? TrayKind::xembed : TrayKind::none;
}

void LinuxTrayHostWatch::look() {
    const TrayKind now = lookNow();
    if (now == kind_) {
        return;
    }
    kind_ = now;
    if (onChanged) {
        onChanged();
    }
}

bool LinuxTrayHostWatch::listenToTheBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    busWatch_ = std::make_unique<QDBusServiceWatcher>(
        watcherService, bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
    // serviceOwnerChanged covers the watcher appearing, going away or changing owner.
    QObject::connect(busWatch_.get(), &QDBusServiceWatcher::serviceOwnerChanged, &lookSoon_,
                     [this] { lookSoon_.start(); });
    // The watcher may be there before any host is, and outlive it: its signals say when one comes and goes.
    for (const QString& signal : hostSignals()) {
        // The signals' arguments are ignored: each one only restarts lookSoon_.
        bus.connect(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService, signal, &lookSoon_,
                    SLOT(start()));
    }
    return true;
}

bool LinuxTrayHostWatch::listenToTheXServer() {
    // A connection apart from the one xembedTray() keeps; it belongs to this watch until
    // stopListening().
    XServerLoss::DisplayPtr display = XServerLoss::open();
    int eventBase = 0;
    int errorBase = 0;
    // Without XFixes, owner changes of the selection cannot be subscribed to, and the watch relies
    // on the bus alone, or on polling.
    if (!display || !XFixesQueryExtension(display.get(), &eventBase, &errorBase)) {
        return false;
    }
    // A tray that ends without giving the selection up is heard too.
    XFixesSelectSelectionInput(display.get(), DefaultRootWindow(display.get()), traySelection(display.get()),
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    // Sends the subscription now rather than with some later request; events are read only when
    // the socket becomes readable.
    XFlush(display.get());
    selection_ = std::make_unique<TraySelection>();
    selection_->readable = std::make_unique<QSocketNotifier>(ConnectionNumber(display.get()), QSocketNotifier::Read);
    // raw stays valid for the lambda because display is moved into selection_, and the notifier is
    // destroyed before it.
    Display* raw = display.get();
    QObject::connect(selection_->readable.get(), &QSocketNotifier::activated, &lookSoon_, [this, raw] {
        bool changed = false;
        // Drains every queued event so the same bytes do not wake the notifier again; what the
        // events say is not needed, because look() asks afresh.
        while (XPending(raw) > 0) {
            XEvent event;
            XNextEvent(raw, &event);
            changed = true;
        }
        if (changed) {
            lookSoon_.start();
        }
    });
    selection_->display = std::move(display);
    return true;
}

void LinuxTrayHostWatch::stopListening() {
    if (busWatch_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        for (const QString& signal : hostSignals()) {
            bus.disconnect(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService, signal, &lookSoon_,
                           SLOT(start()));
        }
        busWatch_.reset();
    }
    if (selection_) {
        // The notifier goes before the connection whose socket it watches.
        selection_->readable.reset();
        selection_.reset();
    }
}

bool LinuxTrayHostWatch::statusNotifierHost() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    // Without the watcher's name on the bus there is no host to ask about, and the blocking call
    // below is skipped.
    if (!bus.interface()->isServiceRegistered(watcherService)) {
        return false;
    }
    QDBusMessage ask =
        QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Properties.Get takes the interface name, then the property name.
    ask << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // A short wait: a hung watcher must not stall the main thread.
    const QDBusMessage answer = bus.call(ask, QDBus::Block, 300);
    // An error reply, a timeout after 300 ms, or a reply without arguments all count as no host.
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        return false;
    }
    // The one argument is a variant that wraps the boolean.
    return answer.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool LinuxTrayHostWatch::xembedTray() {
    // Static: opened on the first call and kept for the rest of the process; if that open fails,
    // every later call answers false.
    static XServerLoss::DisplayPtr display = XServerLoss::open();
    if (!display) {
        return false;
    }
    // A tray is there exactly when some client owns the screen's tray selection.
    return XGetSelectionOwner(display.get(), traySelection(display.get())) != None;
}

} // namespace ferlune
