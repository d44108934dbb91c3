#include "MprisBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

namespace ferlune {

namespace {

const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Values inside a variant arrive either converted (QString, QStringList) or still marshalled (QDBusArgument),
// depending on their signature; these read both forms and refuse every other type.
QVariant unwrapped(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        return value.value<QDBusVariant>().variant();
    }
    return value;
}

std::optional<std::string> text(const QVariant& raw) {
    const QVariant value = unwrapped(raw);
    if (value.metaType() == QMetaType::fromType<QString>()) {
        return value.toString().toStdString();
    }
    return std::nullopt;
}

std::vector<std::string> texts(const QVariant& raw) {
    const QVariant value = unwrapped(raw);
    QStringList list;
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        list = value.toStringList();
    } else if (value.metaType() == QMetaType::fromType<QString>()) {
        // Some players send one artist as a plain string instead of a list.
        list = QStringList{value.toString()};
    } else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("as")) {
            list = qdbus_cast<QStringList>(argument);
        }
    }
    std::vector<std::string> result;
    for (const auto& entry : list) {
        result.push_back(entry.toStdString());
    }
    return result;
}

std::optional<QVariantMap> dictionary(const QVariant& raw) {
    const QVariant value = unwrapped(raw);
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        return value.toMap();
    }
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("a{sv}")) {
            return qdbus_cast<QVariantMap>(argument);
        }
    }
    return std::nullopt;
}

// A call to a player's name, which may have quit since it was listed. Without this the bus would start an
// installed player that is not running just to answer us.
QDBusMessage playerCall(const std::string& busName, const QString& interface, const QString& method) {
    auto call = QDBusMessage::createMethodCall(QString::fromStdString(busName), objectPath, interface, method);
    call.setAutoStartService(false);
    return call;
}

MprisBus::Outcome outcomeOf(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return MprisBus::Outcome::answered;
    }
    const QString error = reply.errorName();
    return error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                   error == QLatin1String("org.freedesktop.DBus.Error.Timeout")
               ? MprisBus::Outcome::noAnswer
               : MprisBus::Outcome::refused;
}

} // namespace

MprisBus::MprisBus(QDBusConnection connection) : connection_(std::move(connection)) {}

bool MprisBus::isConnected() const {
    return connection_.isConnected();
}

std::vector<std::string> MprisBus::playerNames() const {
    std::vector<std::string> names;
    if (!connection_.isConnected()) {
        return names;
    }
    const auto call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    const QDBusMessage reply = connection_.call(call, QDBus::Block, callTimeoutMS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return names;
    }
    const QString prefix = QString::fromLatin1(namePrefix.data(), static_cast<qsizetype>(namePrefix.size()));
    for (const auto& name : reply.arguments().constFirst().toStringList()) {
        if (name.startsWith(prefix) && name.size() > prefix.size()) {
            names.push_back(name.toStdString());
        }
    }
    return names;
}

bool MprisBus::isRunning(const std::string& busName) const {
    if (!connection_.isConnected()) {
        return false;
    }
    auto call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << QString::fromStdString(busName);
    const QDBusMessage reply = connection_.call(call, QDBus::Block, callTimeoutMS);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().toBool();
}

std::optional<std::string> MprisBus::playbackStatus(const std::string& busName) const {
    return askPlaybackStatus(busName).second;
}

std::pair<MprisBus::Outcome, std::optional<std::string>> MprisBus::askPlaybackStatus(const std::string& busName) const {
    if (!connection_.isConnected()) {
        return {Outcome::refused, std::nullopt};
    }
    auto call = playerCall(busName, propertiesInterface, QStringLiteral("Get"));
    call << playerInterface << QStringLiteral("PlaybackStatus");
    const QDBusMessage reply = connection_.call(call, QDBus::Block, callTimeoutMS);
    const Outcome outcome = outcomeOf(reply);
    if (outcome != Outcome::answered || reply.arguments().isEmpty()) {
        return {outcome, std::nullopt};
    }
    return {outcome, text(reply.arguments().constFirst())};
}

std::vector<std::pair<MprisBus::Outcome, std::optional<std::string>>>
MprisBus::askPlaybackStatuses(const std::vector<std::string>& busNames) const {
    std::vector<std::pair<Outcome, std::optional<std::string>>> answers;
    if (!connection_.isConnected()) {
        answers.assign(busNames.size(), {Outcome::refused, std::nullopt});
        return answers;
    }
    std::vector<QDBusPendingCall> pending;
    pending.reserve(busNames.size());
    for (const auto& busName : busNames) {
        auto call = playerCall(busName, propertiesInterface, QStringLiteral("Get"));
        call << playerInterface << QStringLiteral("PlaybackStatus");
        pending.push_back(connection_.asyncCall(call, callTimeoutMS));
    }
    for (auto& call : pending) {
        call.waitForFinished();
        const QDBusMessage reply = call.reply();
        const Outcome outcome = outcomeOf(reply);
        if (outcome != Outcome::answered || reply.arguments().isEmpty()) {
            answers.emplace_back(outcome, std::nullopt);
        } else {
            answers.emplace_back(outcome, text(reply.arguments().constFirst()));
        }
    }
    return answers;
}

std::optional<std::string> MprisBus::owner(const std::string& busName) const {
    if (!connection_.isConnected()) {
        return std::nullopt;
    }
    auto call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    call << QString::fromStdString(busName);
    const QDBusMessage reply = connection_.call(call, QDBus::Block, callTimeoutMS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return reply.arguments().constFirst().toString().toStdString();
}

std::optional<MprisItem> MprisBus::item(const std::string& busName) const {
    if (!connection_.isConnected()) {
        return std::nullopt;
    }
    auto call = playerCall(busName, propertiesInterface, QStringLiteral("GetAll"));
    call << playerInterface;
    const QDBusMessage reply = connection_.call(call, QDBus::Block, callTimeoutMS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    const auto properties = dictionary(reply.arguments().constFirst());
    if (!properties) {
        return std::nullopt;
    }
    MprisItem item;
    item.playbackStatus = text(properties->value(QStringLiteral("PlaybackStatus")));
    if (const auto metadata = dictionary(properties->value(QStringLiteral("Metadata")))) {
        item.title = text(metadata->value(QStringLiteral("xesam:title")));
        item.artists = texts(metadata->value(QStringLiteral("xesam:artist")));
        item.artUrl = text(metadata->value(QStringLiteral("mpris:artUrl")));
    }
    return item;
}

bool MprisBus::send(const std::string& busName, MediaCommand command) const {
    return call(busName, command) == Outcome::answered;
}

MprisBus::Outcome MprisBus::call(const std::string& busName, MediaCommand command) const {
    if (!connection_.isConnected()) {
        return Outcome::refused;
    }
    const auto method = rawValue(command);
    const auto message =
        playerCall(busName, playerInterface, QString::fromLatin1(method.data(), static_cast<qsizetype>(method.size())));
    return outcomeOf(connection_.call(message, QDBus::Block, callTimeoutMS));
}

} // namespace ferlune
