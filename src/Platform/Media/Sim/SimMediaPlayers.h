#pragma once

#include "Platform/Media/MediaPlayers.h"

#include <set>
#include <utility>

namespace ferlune {

// Players held in memory; every command they take is recorded. `refuse` makes them refuse commands; the players
// named in `quitting` leave the bus just after the next listing; those in `hung` never answer, those in `deaf` tell
// their status but answer no command, and `asked` counts what was asked of them.
class SimMediaPlayers final : public MediaPlayers {
public:
    using MediaPlayers::MediaPlayers;

    std::vector<Player> list;
    bool refuse = false;
    std::vector<std::string> quitting;
    std::set<std::string> hung;
    std::set<std::string> deaf;
    std::vector<std::pair<std::string, MediaCommand>> sent;
    int asked = 0;

protected:
    std::vector<std::string> playerNames() override;
    StatusReply status(const std::string& busName) override;
    Reply send(const std::string& busName, MediaCommand command) override;
};

} // namespace ferlune
