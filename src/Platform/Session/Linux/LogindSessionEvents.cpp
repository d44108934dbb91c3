#include "LogindSessionEvents.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <unistd.h>

namespace ferlune {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

LogindSessionEvents::LogindSessionEvents() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return;
    }
    connected_ = bus.connect(service, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                             SLOT(prepareForSleep(bool)));

    QDBusInterface manager(service, managerPath, managerInterface, bus);
    QDBusReply<QDBusObjectPath> session =
        manager.call(QStringLiteral("GetSessionByPID"), static_cast<quint32>(::getpid()));
    if (session.isValid()) {
        sessionPath_ = session.value().path();
        bus.connect(service, sessionPath_, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                    SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    }
}

LogindSessionEvents::~LogindSessionEvents() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (connected_) {
        bus.disconnect(service, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                       SLOT(prepareForSleep(bool)));
    }
    if (!sessionPath_.isEmpty()) {
        bus.disconnect(service, sessionPath_, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                       SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    }
}

void LogindSessionEvents::prepareForSleep(bool sleeping) {
    const auto& handler = sleeping ? onWillSleep : onDidWake;
    if (handler) {
        handler();
    }
}

void LogindSessionEvents::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                   const QStringList& invalidated) {
    if (interface != sessionInterface) {
        return;
    }
    bool active = true;
    if (changed.contains(QStringLiteral("Active"))) {
        active = changed.value(QStringLiteral("Active")).toBool();
    } else if (invalidated.contains(QStringLiteral("Active"))) {
        QDBusInterface properties(service, sessionPath_, propertiesInterface, QDBusConnection::systemBus());
        QDBusReply<QDBusVariant> reply =
            properties.call(QStringLiteral("Get"), sessionInterface, QStringLiteral("Active"));
        active = !reply.isValid() || reply.value().variant().toBool();
    } else {
        return;
    }
    if (!active && onSessionInactive) {
        onSessionInactive();
    }
}

} // namespace ferlune
