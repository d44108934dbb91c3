#pragma once

#include "MediaCommand.h"
#include "Platform/Concurrency/Clock.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// The media players on the session bus, as the play/pause and track keys reach them: a command goes to the first
// player that is playing, else to the first by bus name. The players are asked all at once, so that one deadline
// bounds a press however many of them hang. A player that does not answer in time (a hung program, or a half-hung
// one that still tells its status but takes no command) is passed over for silenceSkip seconds, or until it is
// heard from again, so that it costs one deadline and not one per key press; a press it did not answer goes to the
// player chosen from the others. The operations wait on the players: run them on the media queue.
class MediaPlayers {
public:
    struct Player {
        std::string busName;
        // "Playing", "Paused" or "Stopped" as the player reports it; empty when it could not be read.
        std::string playbackStatus;
        bool operator==(const Player&) const = default;
    };
    enum class Reply : std::uint8_t { answered, refused, noAnswer };
    struct StatusReply {
        Reply reply = Reply::answered;
        std::string playbackStatus;
    };

    static constexpr std::string_view playingStatus = "Playing";
    static constexpr double silenceSkip = 30;

    explicit MediaPlayers(const Clock& clock = SystemClock::shared()) : clock_(clock) {}
    virtual ~MediaPlayers() = default;
    MediaPlayers(const MediaPlayers&) = delete;
    MediaPlayers& operator=(const MediaPlayers&) = delete;

    // Every player on the bus, in any order; the ones passed over are left out.
    std::vector<Player> players();
    // Sends `command` to the chosen player; when that player has left the bus meanwhile, to the one chosen from
    // those that remain. False when there is none, or it did not take the command or did not answer.
    bool perform(MediaCommand command);
    // The player sent something on the bus: it is asked again. Any thread.
    void heardFrom(const std::string& busName);
    bool isPassedOver(const std::string& busName) const;

    // The player a command goes to, none when there are no players.
    static std::optional<std::string> choose(std::vector<Player> players);

protected:
    // The bus names of the players.
    virtual std::vector<std::string> playerNames() = 0;
    virtual StatusReply status(const std::string& busName) = 0;
    // The statuses of several players, in their order. By default one after another; a backend that can ask them
    // all at once does, so that their deadlines run together.
    virtual std::vector<StatusReply> statuses(const std::vector<std::string>& busNames);
    // Sends `command` to the player owning `busName`.
    virtual Reply send(const std::string& busName, MediaCommand command) = 0;
    // Called when a player is passed over from now on, so that a backend can tell when it is heard from again.
    virtual void passingOver(const std::string& /*busName*/) {}

private:
    void didNotAnswer(const std::string& busName);

    const Clock& clock_;
    mutable std::mutex lock_;
    // Players that did not answer, with when; guarded by lock_.
    std::map<std::string, double> silentSince_;
};

} // namespace ferlune
