#pragma once

#include "Platform/Media/MediaCommand.h"
#include "Platform/Media/MprisItem.h"

#include <QDBusConnection>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferlune {

// The MPRIS players on a D-Bus connection (the session bus): their names, their current item and status, and
// their transport methods. Every call blocks the calling thread for at most callTimeoutMS.
class MprisBus {
public:
    static constexpr std::string_view namePrefix = "org.mpris.MediaPlayer2.";
    // One slow or hung player must not hold up a key press or a now-playing fetch for long.
    static constexpr int callTimeoutMS = 250;

    // How a player took a call.
    enum class Outcome : std::uint8_t { answered, refused, noAnswer };

    explicit MprisBus(QDBusConnection connection = QDBusConnection::sessionBus());

    const QDBusConnection& connection() const { return connection_; }

    bool isConnected() const;
    // Bus names starting with namePrefix, in the bus's order.
    std::vector<std::string> playerNames() const;
    bool isRunning(const std::string& busName) const;
    std::optional<std::string> playbackStatus(const std::string& busName) const;
    // The status with how the player took the question; the status is none unless it answered.
    std::pair<Outcome, std::optional<std::string>> askPlaybackStatus(const std::string& busName) const;
    // The same of several players, asked all at once: at most callTimeoutMS in all.
    std::vector<std::pair<Outcome, std::optional<std::string>>>
    askPlaybackStatuses(const std::vector<std::string>& busNames) const;
    // The unique name that owns `busName` now (the sender of its signals); none when nobody does.
    std::optional<std::string> owner(const std::string& busName) const;
    // The player's Metadata and PlaybackStatus; none when the player does not answer.
    std::optional<MprisItem> item(const std::string& busName) const;
    // Calls one method of the Player interface; true when the player replied without an error.
    bool send(const std::string& busName, MediaCommand command) const;
    Outcome call(const std::string& busName, MediaCommand command) const;

private:
    QDBusConnection connection_;
};

} // namespace ferlune
