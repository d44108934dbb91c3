#include "LinuxMediaPlayers.h"

#include <QDBusMessage>
#include <QObject>

namespace ferlune {

namespace {

MediaPlayers::Reply replyOf(MprisBus::Outcome outcome) {
    switch (outcome) {
    case MprisBus::Outcome::answered:
        return MediaPlayers::Reply::answered;
    case MprisBus::Outcome::refused:
        return MediaPlayers::Reply::refused;
    case MprisBus::Outcome::noAnswer:
        return MediaPlayers::Reply::noAnswer;
    }
    return MediaPlayers::Reply::refused;
}

} // namespace

// Receives the players' property changes from the bus.
class LinuxMediaPlayers::Signals : public QObject {
    Q_OBJECT
public:
    explicit Signals(LinuxMediaPlayers& players) : players_(players) {}

public slots:
    void onSignal(const QDBusMessage& message) { players_.signalFrom(message.service().toStdString()); }

private:
    LinuxMediaPlayers& players_;
};

LinuxMediaPlayers::LinuxMediaPlayers(MprisBus bus, const Clock& clock)
    : MediaPlayers(clock), bus_(std::move(bus)), signals_(std::make_unique<Signals>(*this)) {
    if (bus_.isConnected()) {
        QDBusConnection connection = bus_.connection();
        connection.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                           signals_.get(), SLOT(onSignal(QDBusMessage)));
    }
}

LinuxMediaPlayers::~LinuxMediaPlayers() {
    if (bus_.isConnected()) {
        QDBusConnection connection = bus_.connection();
        connection.disconnect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                              signals_.get(), SLOT(onSignal(QDBusMessage)));
    }
}

std::vector<std::string> LinuxMediaPlayers::playerNames() {
    return bus_.playerNames();
}

MediaPlayers::StatusReply LinuxMediaPlayers::status(const std::string& busName) {
    auto [outcome, status] = bus_.askPlaybackStatus(busName);
    return {replyOf(outcome), status.value_or(std::string())};
}

std::vector<MediaPlayers::StatusReply> LinuxMediaPlayers::statuses(const std::vector<std::string>& busNames) {
    std::vector<StatusReply> replies;
    replies.reserve(busNames.size());
    for (auto& [outcome, status] : bus_.askPlaybackStatuses(busNames)) {
        replies.push_back({replyOf(outcome), status.value_or(std::string())});
    }
    return replies;
}

MediaPlayers::Reply LinuxMediaPlayers::send(const std::string& busName, MediaCommand command) {
    return replyOf(bus_.call(busName, command));
}

void LinuxMediaPlayers::passingOver(const std::string& busName) {
    // The bus itself answers this, not the player.
    if (auto owner = bus_.owner(busName)) {
        std::lock_guard guard(lock_);
        silentOwners_[*owner] = busName;
    }
}

void LinuxMediaPlayers::signalFrom(const std::string& sender) {
    std::string busName;
    {
        std::lock_guard guard(lock_);
        const auto found = silentOwners_.find(sender);
        if (found == silentOwners_.end()) {
            return;
        }
        busName = found->second;
        silentOwners_.erase(found);
    }
    heardFrom(busName);
}

} // namespace ferlune

#include "LinuxMediaPlayers.moc"
