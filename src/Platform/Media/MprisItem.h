#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// What an MPRIS player reports of its current item: the metadata entries xesam:title, xesam:artist and
// mpris:artUrl, and the player's PlaybackStatus. A value that is missing or of the wrong type is left empty.
struct MprisItem {
    std::optional<std::string> title;
    std::vector<std::string> artists;
    std::optional<std::string> playbackStatus;
    std::optional<std::string> artUrl;
    bool operator==(const MprisItem&) const = default;
};

} // namespace ferlune
