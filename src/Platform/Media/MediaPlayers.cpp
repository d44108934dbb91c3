#include "MediaPlayers.h"

#include <algorithm>

namespace ferlune {

std::optional<std::string> MediaPlayers::choose(std::vector<Player> players) {
    if (players.empty()) {
        return std::nullopt;
    }
    std::sort(players.begin(), players.end(), [](const Player& a, const Player& b) { return a.busName < b.busName; });
    const auto playing =
        std::find_if(players.begin(), players.end(), [](const Player& p) { return p.playbackStatus == playingStatus; });
    return playing != players.end() ? playing->busName : players.front().busName;
}

bool MediaPlayers::perform(MediaCommand command) {
    const auto target = choose(players());
    if (!target) {
        return false;
    }
    if (send(*target, command)) {
        return true;
    }
    // The player may have quit after the listing; then the command goes to the one chosen from the players
    // still there. A player that is there and refused keeps its refusal.
    const auto now = players();
    const bool gone = std::none_of(now.begin(), now.end(), [&](const Player& p) { return p.busName == *target; });
    if (!gone) {
        return false;
    }
    const auto next = choose(now);
    return next && send(*next, command);
}

} // namespace ferlune
