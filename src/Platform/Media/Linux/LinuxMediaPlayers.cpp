#include "LinuxMediaPlayers.h"

namespace ferlune {

std::vector<MediaPlayers::Player> LinuxMediaPlayers::players() {
    std::vector<Player> result;
    for (auto& name : bus_.playerNames()) {
        auto status = bus_.playbackStatus(name).value_or(std::string());
        result.push_back({std::move(name), std::move(status)});
    }
    return result;
}

bool LinuxMediaPlayers::send(const std::string& busName, MediaCommand command) {
    return bus_.send(busName, command);
}

} // namespace ferlune
