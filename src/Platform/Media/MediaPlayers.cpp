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

std::vector<MediaPlayers::Player> MediaPlayers::players() {
    std::vector<Player> result;
    for (auto& name : playerNames()) {
        if (isPassedOver(name)) {
            continue;
        }
        auto answer = status(name);
        if (answer.reply == Reply::noAnswer) {
            didNotAnswer(name);
            continue;
        }
        result.push_back({std::move(name), std::move(answer.playbackStatus)});
    }
    return result;
}

bool MediaPlayers::perform(MediaCommand command) {
    const auto target = choose(players());
    if (!target) {
        return false;
    }
    switch (send(*target, command)) {
    case Reply::answered:
        return true;
    case Reply::noAnswer:
        // It may still act on the command once it wakes up: sending it elsewhere too could act twice.
        didNotAnswer(*target);
        return false;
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
