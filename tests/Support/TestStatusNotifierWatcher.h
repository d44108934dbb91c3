#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QThread>

#include <mutex>

namespace ferlune {

// A tray host as a desktop panel provides it on the session bus: an org.kde.StatusNotifierWatcher that reports a
// registered host and records the items that register. It answers on a thread of its own, on a connection of its
// own, so that the test's thread may block.
class TestStatusNotifierWatcher : public QDBusVirtualObject {
public:
    TestStatusNotifierWatcher()
        : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName())) {
        thread_.start();
        moveToThread(&thread_);
        connection_.registerVirtualObject(path(), this, QDBusConnection::SingleNode);
        registered_ = connection_.registerService(service());
    }
    ~TestStatusNotifierWatcher() override {
        connection_.unregisterService(service());
        connection_.unregisterObject(path());
        QDBusConnection::disconnectFromBus(connectionName());
        thread_.quit();
        thread_.wait();
    }

    bool registered() const { return registered_; }
    // The bus names of the items that registered, in order.
    QStringList items() const {
        std::lock_guard guard(lock_);
        return items_;
    }

    // Sends `message` from the watcher's own connection, as a host does. The answer arrives while the caller turns
    // its event loop, so that an item served on the caller's thread can answer.
    QDBusPendingCall ask(const QDBusMessage& message) { return connection_.asyncCall(message, 5000); }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard guard(lock_);
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            const QString name = message.arguments().value(1).toString();
            if (message.member() == QLatin1String("GetAll")) {
                connection.send(message.createReply(QVariant::fromValue(properties())));
            } else {
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(properties().value(name)))));
            }
            return true;
        }
        if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
            QString item = message.arguments().value(0).toString();
            // An item may name only its object path; then its bus name is the caller's.
            if (item.startsWith('/')) {
                item = message.service();
            }
            items_.push_back(item);
            connection.send(message.createReply());
            return true;
        }
        if (message.member() == QLatin1String("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    static QString service() { return QStringLiteral("org.kde.StatusNotifierWatcher"); }

private:
    static QString path() { return QStringLiteral("/StatusNotifierWatcher"); }
    static QString connectionName() { return QStringLiteral("ferlune-test-watcher"); }
    QVariantMap properties() const {
        return {{QStringLiteral("RegisteredStatusNotifierItems"), items_},
                {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                {QStringLiteral("ProtocolVersion"), 0}};
    }

    QDBusConnection connection_;
    QThread thread_;
    bool registered_ = false;
    mutable std::mutex lock_;
    QStringList items_;
};

} // namespace ferlune
