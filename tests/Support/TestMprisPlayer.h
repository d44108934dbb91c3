#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <mutex>
#include <string>
#include <vector>

namespace ferlune {

// A small MPRIS player on a session-bus connection of its own: it answers the Player interface's PlaybackStatus
// and Metadata and records the transport methods it receives. Its messages are handled on a thread of its own,
// so that the test's thread can make blocking calls to it.
class TestMprisPlayer : public QDBusVirtualObject {
public:
    explicit TestMprisPlayer(const QString& suffix)
        : connectionName_(QStringLiteral("ferlune-test-") + suffix),
          busName_(QStringLiteral("org.mpris.MediaPlayer2.") + suffix),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
        thread_.start();
        moveToThread(&thread_);
        connection_.registerVirtualObject(path(), this, QDBusConnection::SingleNode);
        registered_ = connection_.registerService(busName_);
    }
    ~TestMprisPlayer() override {
        connection_.unregisterService(busName_);
        connection_.unregisterObject(path());
        QDBusConnection::disconnectFromBus(connectionName_);
        thread_.quit();
        thread_.wait();
    }

    bool registered() const { return registered_; }
    std::string busName() const { return busName_.toStdString(); }

    void setStatus(QString status) {
        std::lock_guard guard(lock_);
        status_ = std::move(status);
    }
    std::vector<std::string> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }

    QString introspect(const QString& /*path*/) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard guard(lock_);
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            const QString name = message.arguments().value(1).toString();
            if (message.member() == QLatin1String("GetAll")) {
                QVariantMap all{{QStringLiteral("PlaybackStatus"), status_},
                                {QStringLiteral("Metadata"), QVariantMap{}}};
                connection.send(message.createReply(QVariant::fromValue(all)));
            } else {
                const QVariant value =
                    name == QLatin1String("PlaybackStatus") ? QVariant(status_) : QVariant(QVariantMap{});
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            }
            return true;
        }
        if (message.interface() == QLatin1String("org.mpris.MediaPlayer2.Player")) {
            calls_.push_back(message.member().toStdString());
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    static QString path() { return QStringLiteral("/org/mpris/MediaPlayer2"); }

    QString connectionName_;
    QString busName_;
    QDBusConnection connection_;
    QThread thread_;
    bool registered_ = false;

    mutable std::mutex lock_;
    QString status_ = QStringLiteral("Stopped");
    std::vector<std::string> calls_;
};

} // namespace ferlune
