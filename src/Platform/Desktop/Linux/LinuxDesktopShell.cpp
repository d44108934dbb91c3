#include "LinuxDesktopShell.h"

#include "DetachedProcess.h"
#include "Platform/Keys/KeyboardOutput.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace ferlune {
namespace {

constexpr const char* screenSaverService = "org.freedesktop.ScreenSaver";

} // namespace

LinuxDesktopShell::LinuxDesktopShell(KeyboardOutput& keyboard, const std::string& currentDesktop, std::int64_t ownPid)
    : keyboard_(keyboard), desktop_(DesktopShellTable::desktopFor(currentDesktop)), ownPid_(ownPid) {}

void LinuxDesktopShell::run(Command command) {
    const auto way = DesktopShellTable::wayFor(desktop_, command);
    switch (way.kind) {
    case DesktopShellTable::Way::Kind::nothing:
        return;
    case DesktopShellTable::Way::Kind::key:
        keyboard_.postKey(way.keyCode, way.flags, true);
        keyboard_.postKey(way.keyCode, way.flags, false);
        return;
    case DesktopShellTable::Way::Kind::program:
        if (const auto path = DetachedProcess::findInPath(way.program.front())) {
            DetachedProcess::start(*path, {way.program.begin() + 1, way.program.end()});
        }
        return;
    }
}

bool LinuxDesktopShell::lockScreen() {
    return lockThroughLogind() || lockThroughScreenSaver();
}

bool LinuxDesktopShell::lockThroughLogind() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return false;
    }
    auto ask = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                              "org.freedesktop.login1.Manager", "GetSessionByPID");
    ask << static_cast<quint32>(ownPid_);
    const QDBusMessage session = bus.call(ask, QDBus::Block, busTimeout);
    if (session.type() != QDBusMessage::ReplyMessage || session.arguments().isEmpty()) {
        return false;
    }
    const auto path = session.arguments().constFirst().value<QDBusObjectPath>().path();
    if (path.isEmpty()) {
        return false;
    }
    const auto lock =
        QDBusMessage::createMethodCall("org.freedesktop.login1", path, "org.freedesktop.login1.Session", "Lock");
    return bus.call(lock, QDBus::Block, busTimeout).type() == QDBusMessage::ReplyMessage;
}

bool LinuxDesktopShell::lockThroughScreenSaver() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr || !bus.interface()->isServiceRegistered(screenSaverService)) {
        return false;
    }
    // Newer services answer on /org/freedesktop/ScreenSaver, older ones on /ScreenSaver.
    for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
        const auto lock = QDBusMessage::createMethodCall(screenSaverService, path, screenSaverService, "Lock");
        if (bus.call(lock, QDBus::Block, busTimeout).type() == QDBusMessage::ReplyMessage) {
            return true;
        }
    }
    return false;
}

} // namespace ferlune
