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
    return target && send(*target, command);
}

} // namespace ferlune
