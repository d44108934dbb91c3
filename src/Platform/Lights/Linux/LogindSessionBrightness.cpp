#include "LogindSessionBrightness.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace ferlune {

bool LogindSessionBrightness::setBrightness(const std::string& subsystem, const std::string& name,
                                            std::uint32_t level) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        return false;
    }
    // "auto" names the session of the calling process.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1/session/auto"),
        QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetBrightness"));
    call << QString::fromStdString(subsystem) << QString::fromStdString(name) << static_cast<uint>(level);
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMS);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace ferlune
