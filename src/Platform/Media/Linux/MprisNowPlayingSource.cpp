#include "MprisNowPlayingSource.h"

#include "Platform/Media/MediaPlayers.h"

#include <map>

namespace ferlune {

void MprisNowPlayingSource::request(Reply reply) {
    worker_.async([bus = bus_, reply = std::move(reply)] {
        std::map<std::string, MprisItem> items;
        std::vector<MediaPlayers::Player> players;
        for (auto& name : bus.playerNames()) {
            if (auto item = bus.item(name)) {
                players.push_back({name, item->playbackStatus.value_or(std::string())});
                items.emplace(std::move(name), std::move(*item));
            }
        }
        const auto leader = MediaPlayers::choose(players);
        reply(leader ? std::optional<MprisItem>(items.at(*leader)) : std::nullopt);
    });
}

} // namespace ferlune
