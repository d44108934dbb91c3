/*
 * Carries out desktop commands by the way DesktopShellTable gives for this desktop (a key pressed
 * and released, or a program started detached), and locks the screen on lockQueue_'s thread. A
 * lock tries logind first and falls back to the session's ScreenSaver service; each attempt has
 * its own deadline of lockWait_ seconds covering all its bus calls and the wait for the locker.
 * Both ask for the lock, then poll a boolean (LockedHint or GetActive) every 50 ms until it is
 * true or the deadline passes.
 */
#include "LinuxDesktopShell.h"

#include "DetachedProcess.h"
#include "Platform/Keys/KeyboardOutput.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <algorithm>
#include <chrono>
#include <thread>

namespace ferlune {
namespace {

constexpr const char* screenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* logindService = "org.freedesktop.login1";
// How often a locker is asked whether it took the screen.
constexpr auto lockPoll = std::chrono::milliseconds(50);

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
    // Used as each bus call's timeout; clamped to at least 1 ms, so a deadline already passed
    // gives a short positive timeout instead of zero or less, e.g. 0.4 ms left gives 0, then 1.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 1));
}

// Asks `isLocked` until it says yes or the deadline passes.
template <typename Check> bool waitUntilLocked(Clock::time_point deadline, Check isLocked) {
    while (true) {
        if (isLocked()) {
            return true;
        }
        // Stops before a sleep that would end past the deadline: with 1 s and 50 ms polls, about
        // 20 checks at most.
        if (Clock::now() + lockPoll > deadline) {
            return false;
        }
        std::this_thread::sleep_for(lockPoll);
    }
}

bool isTrueReply(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    QVariant value = reply.arguments().constFirst();
    // Properties.Get wraps its value in a variant while GetActive answers a bare bool, so both
    // shapes are accepted.
    if (value.canConvert<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    // Anything but a true boolean, an error reply included, counts as not locked.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

LinuxDesktopShell::LinuxDesktopShell(KeyboardOutput& keyboard, const std::string& currentDesktop, std::int64_t ownPid,
                                     double lockWait)
    : keyboard_(keyboard), desktop_(DesktopShellTable::desktopFor(currentDesktop)), ownPid_(ownPid),
      lockWait_(lockWait) {}

bool LinuxDesktopShell::canRun(Command command) {
    const auto way = DesktopShellTable::wayFor(desktop_, command);
    switch (way.kind) {
    case DesktopShellTable::Way::Kind::nothing:
        return false;
    case DesktopShellTable::Way::Kind::key:
        // A key is used when no program is named as taking it, or when one of those named is on
        // PATH.
        return way.takenBy.empty() || std::any_of(way.takenBy.begin(), way.takenBy.end(), [](const std::string& name) {
                   return DetachedProcess::findInPath(name).has_value();
               });
    case DesktopShellTable::Way::Kind::program:
        return DetachedProcess::findInPath(way.program.front()).has_value();
    }
    return false;
}

bool LinuxDesktopShell::run(Command command) {
    const auto way = DesktopShellTable::wayFor(desktop_, command);
    switch (way.kind) {
    case DesktopShellTable::Way::Kind::nothing:
        return false;
    case DesktopShellTable::Way::Kind::key:
        if (!canRun(command)) {
            return false;
        }
        // Press then release with the same modifier flags, so no key is left held.
        keyboard_.postKey(way.keyCode, way.flags, true);
        keyboard_.postKey(way.keyCode, way.flags, false);
        return true;
    case DesktopShellTable::Way::Kind::program:
        if (const auto path = DetachedProcess::findInPath(way.program.front())) {
            // The first element is the program; the rest become its arguments.
            DetachedProcess::start(*path, {way.program.begin() + 1, way.program.end()});
            return true;
        }
        return false;
    }
    return false;
}

void LinuxDesktopShell::lockScreen(std::function<void(bool locked)> done) {
    // The screensaver is tried only when logind fails or runs out of time, so a lock can take up
    // to twice lockWait_; done runs on the queue's thread.
    lockQueue_.async([this, done = std::move(done)] { done(lockThroughLogind() || lockThroughScreenSaver()); });
}

bool LinuxDesktopShell::lockThroughLogind() const {
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(lockWait_));
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return false;
    }
    auto ask = QDBusMessage::createMethodCall(logindService, "/org/freedesktop/login1",
                                              "org.freedesktop.login1.Manager", "GetSessionByPID");
    // Asks for the session holding this process.
    ask << static_cast<quint32>(ownPid_);
    const QDBusMessage session = bus.call(ask, QDBus::Block, millisecondsUntil(deadline));
    if (session.type() != QDBusMessage::ReplyMessage || session.arguments().isEmpty()) {
        return false;
    }
    // A first argument of another type yields an empty path, which stops here.
    const auto path = session.arguments().constFirst().value<QDBusObjectPath>().path();
    if (path.isEmpty()) {
        return false;
    }
    const auto lock = QDBusMessage::createMethodCall(logindService, path, "org.freedesktop.login1.Session", "Lock");
    if (bus.call(lock, QDBus::Block, millisecondsUntil(deadline)).type() != QDBusMessage::ReplyMessage) {
        return false;
    }
    // logind answers the request whether or not a locker listens for it: only the session's LockedHint, which
    // the locker sets, tells that the screen is locked.
    return waitUntilLocked(deadline, [&] {
        auto get = QDBusMessage::createMethodCall(logindService, path, "org.freedesktop.DBus.Properties", "Get");
        get << QString("org.freedesktop.login1.Session") << QString("LockedHint");
        return isTrueReply(bus.call(get, QDBus::Block, millisecondsUntil(deadline)));
    });
}

bool LinuxDesktopShell::lockThroughScreenSaver() const {
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(lockWait_));
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Tried only while the service name is owned on the session bus.
    if (!bus.isConnected() || bus.interface() == nullptr || !bus.interface()->isServiceRegistered(screenSaverService)) {
        return false;
    }
    // Newer services answer on /org/freedesktop/ScreenSaver, older ones on /ScreenSaver.
    for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
        const auto lock = QDBusMessage::createMethodCall(screenSaverService, path, screenSaverService, "Lock");
        const QDBusMessage reply = bus.call(lock, QDBus::Block, millisecondsUntil(deadline));
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return waitUntilLocked(deadline, [&] {
                const auto active =
                    QDBusMessage::createMethodCall(screenSaverService, path, screenSaverService, "GetActive");
                return isTrueReply(bus.call(active, QDBus::Block, millisecondsUntil(deadline)));
            });
        }
        // A service that does not answer at one path will not at the other either.
        if (reply.errorName() == "org.freedesktop.DBus.Error.NoReply" || Clock::now() >= deadline) {
            return false;
        }
    }
    // Both paths answered with errors before the deadline.
    return false;
}

} // namespace ferlune
