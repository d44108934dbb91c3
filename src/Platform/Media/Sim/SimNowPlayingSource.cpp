#include "SimNowPlayingSource.h"

namespace ferlune {

void SimNowPlayingSource::request(Reply reply) {
    ++requests;
    if (!replies) {
        return;
    }
    replies_.after(replyDelay, [reply = std::move(reply), item = current] { reply(item); });
}

std::optional<MprisItem> SimNowPlayingSource::ask(const std::string& busName) {
    asked.push_back(busName);
    const auto found = players.find(busName);
    return found != players.end() ? found->second : std::nullopt;
}

} // namespace ferlune
