#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>

#include <mutex>
#include <string>
#include <vector>

namespace ferlune {

// A small MPRIS player on a session-bus connection of its own. It answers the properties of the Player
// interface (an error for any other interface's), records the transport methods it receives, and can hang:
// take messages and never answer. Its messages are handled on a thread of its own, so that the test's thread
// can make blocking calls to it.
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

    void set(QString status, QVariantMap metadata = {}) {
        std::lock_guard guard(lock_);
        status_ = std::move(status);
        metadata_ = std::move(metadata);
    }
    void setHung(bool hung) {
        std::lock_guard guard(lock_);
        hung_ = hung;
    }
    std::vector<std::string> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }
    // Every message addressed to the player object, answered or not.
    int received() const {
        std::lock_guard guard(lock_);
        return received_;
    }
    // Sends a change of its properties, as a player does when its track or status changes.
    void announce() {
        auto signal = QDBusMessage::createSignal(path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                 QStringLiteral("PropertiesChanged"));
        signal << playerInterface() << QVariantMap{{QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")}}
               << QStringList();
        connection_.send(signal);
    }

    QString introspect(const QString& /*path*/) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard guard(lock_);
        ++received_;
        if (hung_) {
            message.setDelayedReply(true); // and never answer
            return true;
        }
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            const auto arguments = message.arguments();
            if (arguments.value(0).toString() != playerInterface()) {
                connection.send(message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("no")));
                return true;
            }
            if (message.member() == QLatin1String("GetAll")) {
                QVariantMap all{{QStringLiteral("PlaybackStatus"), status_}, {QStringLiteral("Metadata"), metadata_}};
                connection.send(message.createReply(QVariant::fromValue(all)));
                return true;
            }
            if (message.member() == QLatin1String("Get")) {
                const QString name = arguments.value(1).toString();
                const QVariant value =
                    name == QLatin1String("PlaybackStatus") ? QVariant(status_) : QVariant(metadata_);
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
                return true;
            }
        }
        if (message.interface() == playerInterface()) {
            calls_.push_back(message.member().toStdString());
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    static QString path() { return QStringLiteral("/org/mpris/MediaPlayer2"); }
    static QString playerInterface() { return QStringLiteral("org.mpris.MediaPlayer2.Player"); }

    QString connectionName_;
    QString busName_;
    QDBusConnection connection_;
    QThread thread_;
    bool registered_ = false;

    mutable std::mutex lock_;
    QString status_ = QStringLiteral("Stopped");
    QVariantMap metadata_;
    bool hung_ = false;
    int received_ = 0;
    std::vector<std::string> calls_;
};

} // namespace ferlune
