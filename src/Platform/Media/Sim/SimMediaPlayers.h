#pragma once

#include "Platform/Media/MediaPlayers.h"

#include <utility>

namespace ferlune {

// Players held in memory; every command they take is recorded. `refuse` makes them refuse commands; the players
// named in `quitting` leave the bus just after the next listing.
class SimMediaPlayers final : public MediaPlayers {
public:
    std::vector<Player> list;
    bool refuse = false;
    std::vector<std::string> quitting;
    std::vector<std::pair<std::string, MediaCommand>> sent;

    std::vector<Player> players() override;
    bool send(const std::string& busName, MediaCommand command) override;
};

} // namespace ferlune
