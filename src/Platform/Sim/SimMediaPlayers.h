#pragma once

#include "Platform/MediaPlayers.h"

#include <utility>

namespace ferlune {

// Players held in memory; every command they take is recorded. `refuse` makes them refuse commands.
class SimMediaPlayers final : public MediaPlayers {
public:
    std::vector<Player> list;
    bool refuse = false;
    std::vector<std::pair<std::string, MediaCommand>> sent;

    std::vector<Player> players() override { return list; }
    bool send(const std::string& busName, MediaCommand command) override;
};

} // namespace ferlune
