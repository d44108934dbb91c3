#include "SimMediaPlayers.h"

#include <algorithm>

namespace ferlune {

std::vector<MediaPlayers::Player> SimMediaPlayers::players() {
    auto listed = list;
    for (const auto& name : quitting) {
        std::erase_if(list, [&](const Player& player) { return player.busName == name; });
    }
    quitting.clear();
    return listed;
}

bool SimMediaPlayers::send(const std::string& busName, MediaCommand command) {
    const bool known =
        std::any_of(list.begin(), list.end(), [&](const Player& player) { return player.busName == busName; });
    if (refuse || !known) {
        return false;
    }
    sent.emplace_back(busName, command);
    return true;
}

} // namespace ferlune
