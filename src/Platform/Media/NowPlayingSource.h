#pragma once

#include "MprisItem.h"

#include <functional>
#include <optional>
#include <string>

namespace ferlune {

// Where the now-playing fetcher learns the current media item: the session's media service (whichever player
// leads) and, as a fallback, named players asked one by one.
class NowPlayingSource {
public:
    using Reply = std::function<void(std::optional<MprisItem>)>;

    virtual ~NowPlayingSource() = default;

    // Whether the media service can be asked at all.
    virtual bool hasService() = 0;
    // Asks the media service for the leading player's item and returns at once. `reply` is called at most once,
    // on any thread, possibly late or never.
    virtual void request(Reply reply) = 0;
    // Whether the player owning `busName` is running.
    virtual bool isRunning(const std::string& busName) = 0;
    // Asks one player directly and waits for the answer (the wait is bounded). None when it gives no answer.
    virtual std::optional<MprisItem> ask(const std::string& busName) = 0;
};

} // namespace ferlune
