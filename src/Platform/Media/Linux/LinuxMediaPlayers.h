#pragma once

#include "MprisBus.h"
#include "Platform/Media/MediaPlayers.h"

namespace ferlune {

// The MPRIS players on the session bus.
class LinuxMediaPlayers final : public MediaPlayers {
public:
    explicit LinuxMediaPlayers(MprisBus bus = MprisBus()) : bus_(std::move(bus)) {}

    std::vector<Player> players() override;
    bool send(const std::string& busName, MediaCommand command) override;

private:
    MprisBus bus_;
};

} // namespace ferlune
