#pragma once

#include "Platform/Concurrency/Executor.h"
#include "Platform/Media/NowPlayingSource.h"

#include <map>

namespace ferlune {

// A media service and players held in memory. The media service answers `current` after `replyDelay` seconds on
// the given executor (a manual scheduler in tests), or never when `replies` is false.
class SimNowPlayingSource final : public NowPlayingSource {
public:
    explicit SimNowPlayingSource(Executor& replyQueue) : replies_(replyQueue) {}

    bool service = true;
    bool replies = true;
    double replyDelay = 0.05;
    std::optional<MprisItem> current;
    // Running fallback players by bus name; a player mapped to none is running but gives no answer.
    std::map<std::string, std::optional<MprisItem>> players;

    int requests = 0;
    std::vector<std::string> asked;

    bool hasService() override { return service; }
    void request(Reply reply) override;
    bool isRunning(const std::string& busName) override { return players.count(busName) != 0; }
    std::optional<MprisItem> ask(const std::string& busName) override;

private:
    Executor& replies_;
};

} // namespace ferlune
