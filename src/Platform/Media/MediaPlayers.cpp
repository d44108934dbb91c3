#include "MediaPlayers.h"

#include <algorithm>

namespace ferlune {

std::optional<std::string> MediaPlayers::choose(std::vector<Player> players) {
    if (players.empty()) {
        return std::nullopt;
    }
    std::sort(players.begin(), players.end(), [](const Player& a, const Player& b) { return a.busName < b.busName; });
    const auto playing =
        std::find_if(players.begin(), players.end(), [](const Player& p) { return p.playbackStatus == playingStatus; });
    return playing != players.end() ? playing->busName : players.front().busName;
}

bool MediaPlayers::isPassedOver(const std::string& busName) const {
    std::lock_guard guard(lock_);
    const auto found = silentSince_.find(busName);
    return found != silentSince_.end() && clock_.now() - found->second < silenceSkip;
}

void MediaPlayers::heardFrom(const std::string& busName) {
    std::lock_guard guard(lock_);
    silentSince_.erase(busName);
}

void MediaPlayers::didNotAnswer(const std::string& busName) {
    {
        std::lock_guard guard(lock_);
        silentSince_[busName] = clock_.now();
    }
    passingOver(busName);
}

std::vector<MediaPlayers::StatusReply> MediaPlayers::statuses(const std::vector<std::string>& busNames) {
    std::vector<StatusReply> replies;
    replies.reserve(busNames.size());
    for (const auto& name : busNames) {
        replies.push_back(status(name));
    }
    return replies;
}

std::vector<MediaPlayers::Player> MediaPlayers::players() {
    auto names = playerNames();
    std::erase_if(names, [&](const std::string& name) { return isPassedOver(name); });
    auto replies = statuses(names);
    std::vector<Player> result;
    for (std::size_t i = 0; i < names.size() && i < replies.size(); ++i) {
        if (replies[i].reply == Reply::noAnswer) {
            didNotAnswer(names[i]);
            continue;
        }
        result.push_back({std::move(names[i]), std::move(replies[i].playbackStatus)});
    }
    return result;
}

bool MediaPlayers::perform(MediaCommand command) {
    auto listed = players();
    const auto target = choose(listed);
    if (!target) {
        return false;
    }
    switch (send(*target, command)) {
    case Reply::answered:
        return true;
    case Reply::noAnswer: {
        // A player that tells its status but takes no command (half hung, claiming to play) would swallow every
        // press: the one that answers takes it instead.
        didNotAnswer(*target);
        std::erase_if(listed, [&](const Player& p) { return p.busName == *target; });
        const auto next = choose(listed);
        if (!next) {
            return false;
        }
        const Reply reply = send(*next, command);
        if (reply == Reply::noAnswer) {
            didNotAnswer(*next);
        }
        return reply == Reply::answered;
    }
    case Reply::refused:
        break;
    }
    // The player may have quit after the listing; then the command goes to the one chosen from the players
    // still there. A player that is there and refused keeps its refusal.
    const auto now = players();
    const bool gone = std::none_of(now.begin(), now.end(), [&](const Player& p) { return p.busName == *target; });
    if (!gone) {
        return false;
    }
    const auto next = choose(now);
    return next && send(*next, command) == Reply::answered;
}

} // namespace ferlune
