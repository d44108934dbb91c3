#include "SimMediaPlayers.h"

#include <algorithm>

namespace ferlune {

std::vector<std::string> SimMediaPlayers::playerNames() {
    std::vector<std::string> names;
    for (const auto& player : list) {
        names.push_back(player.busName);
    }
    return names;
}

MediaPlayers::StatusReply SimMediaPlayers::status(const std::string& busName) {
    ++asked;
    if (hung.contains(busName)) {
        return {Reply::noAnswer, {}};
    }
    const auto found = std::find_if(list.begin(), list.end(), [&](const Player& p) { return p.busName == busName; });
    StatusReply answer{found != list.end() ? Reply::answered : Reply::refused,
                       found != list.end() ? found->playbackStatus : std::string()};
    // The players quitting leave once they have been listed.
    if (std::find(quitting.begin(), quitting.end(), busName) != quitting.end()) {
        std::erase_if(list, [&](const Player& player) { return player.busName == busName; });
        std::erase(quitting, busName);
    }
    return answer;
}

MediaPlayers::Reply SimMediaPlayers::send(const std::string& busName, MediaCommand command) {
    ++asked;
    if (hung.contains(busName) || deaf.contains(busName)) {
        return Reply::noAnswer;
    }
    const bool known =
        std::any_of(list.begin(), list.end(), [&](const Player& player) { return player.busName == busName; });
    if (refuse || !known) {
        return Reply::refused;
    }
    sent.emplace_back(busName, command);
    return Reply::answered;
}

} // namespace ferlune
