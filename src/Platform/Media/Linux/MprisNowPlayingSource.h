#pragma once

#include "MprisBus.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Media/NowPlayingSource.h"

namespace ferlune {

// The now-playing item over MPRIS. The media service is the leading player (the first that is playing, else the
// first by bus name), asked on `worker` so that the fetcher's time-out can run while a slow player keeps it busy.
class MprisNowPlayingSource final : public NowPlayingSource {
public:
    // `worker` must outlive every request.
    MprisNowPlayingSource(Executor& worker, MprisBus bus = MprisBus()) : worker_(worker), bus_(std::move(bus)) {}

    bool hasService() override { return bus_.isConnected(); }
    void request(Reply reply) override;
    bool isRunning(const std::string& busName) override { return bus_.isRunning(busName); }
    std::optional<MprisItem> ask(const std::string& busName) override { return bus_.item(busName); }

private:
    Executor& worker_;
    MprisBus bus_;
};

} // namespace ferlune
