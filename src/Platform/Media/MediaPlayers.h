#pragma once

#include "MediaCommand.h"

#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// The media players on the session bus, as the play/pause and track keys reach them: a command goes to the first
// player that is playing, else to the first by bus name.
class MediaPlayers {
public:
    struct Player {
        std::string busName;
        // "Playing", "Paused" or "Stopped" as the player reports it; empty when it could not be read.
        std::string playbackStatus;
        bool operator==(const Player&) const = default;
    };

    static constexpr std::string_view playingStatus = "Playing";

    virtual ~MediaPlayers() = default;

    // Every player on the bus, in any order.
    virtual std::vector<Player> players() = 0;
    // Sends `command` to the player owning `busName`. False when the player did not take it.
    virtual bool send(const std::string& busName, MediaCommand command) = 0;

    // Sends `command` to the chosen player; when that player has left the bus meanwhile, to the one chosen from
    // those that remain. False when there is none or it did not take the command.
    bool perform(MediaCommand command);

    // The player a command goes to, none when there are no players.
    static std::optional<std::string> choose(std::vector<Player> players);
};

} // namespace ferlune
