#pragma once

#include "Platform/Audio/AppVolume.h"
#include "Platform/Audio/LoweringRecord.h"
#include "Platform/Audio/ProcessTree.h"
#include "Platform/Audio/SoundServer.h"
#include "Platform/Audio/StreamLowering.h"
#include "Platform/Audio/StreamOwners.h"
#include "Platform/Concurrency/Backoff.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/Lifetime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class RecordStore;

// Per-application volume on the sound server: an application's level is the absolute volume of each of its
// playback streams, so levels never compound. A lowered application's new streams are lowered as the server reports
// them (followStreams()), or else by the watch, which runs every watchInterval while some application is lowered;
// the watch also tries again what the server refused. While the server cannot be listed (gone, or not answering
// within the connection's deadline) the watch waits twice as long after each failed run, up to longestRetry, so
// that a machine without a sound server stays idle; the server's report that it is back tries again at once.
//
// The server remembers a stream's level under the stream's restore key and gives it to the next streams of that
// key, also after this program is gone; several applications may share a key. `StreamLowering` keeps, before
// anything is lowered, the level each application's streams come back to and the server's memory of the key, and
// puts back only what belongs to applications no longer lowered; raising, reset, quit and the next start go
// through it.
//
// The public operations run on the main thread. Every server request runs on the app-volume queue, a queue of its
// own, so that a crowd of streams never delays the microphone or the output volume; each run there lists the
// streams once, and at most one run waits while another works.
class ServerAppVolume final : public AppVolume {
public:
    using AppMatch = ferlune::AppMatch;
    // What the desktop knows about applications. Main thread.
    struct Desktop {
        std::function<AppMatch(const std::string& bundleID)> match = {};
        // The application a process belongs to; none when it has no window of its own or no desktop entry.
        std::function<std::optional<RunningApp>(std::int64_t pid)> appOf = {};
    };
    // The parent of a process; none when it cannot be read. Any thread.
    using ParentOf = StreamOwners::ParentOf;

    static constexpr double watchInterval = 1.5;
    static constexpr double longestRetry = 60;
    static constexpr const char* recordKey = LoweringRecord::defaultsKey;

    // Everything given must outlive this object and the work it queued; `server` and `defaults` are used on
    // `appVolumeQueue` only. What the saved record of an earlier run holds is put back at once, on that queue.
    ServerAppVolume(SoundServer& server, RecordStore& defaults, Executor& appVolumeQueue, Executor& main,
                    Desktop desktop, std::int64_t ownPid, ParentOf parentOf = procParent);
    ~ServerAppVolume() override;
    ServerAppVolume(const ServerAppVolume&) = delete;
    ServerAppVolume& operator=(const ServerAppVolume&) = delete;

    // The level reported is the one asked for; `volumes` follows once the server confirmed it.
    std::optional<Result> step(const std::optional<RunningApp>& app, bool up, bool fine) override;
    void resetAll() override;
    SoundServerState serverState() const override { return serverState_; }
    void players(std::function<void(std::vector<Player>)> answer) override;
    void set(double level, const std::string& bundleID, std::function<void(bool)> answer) override;

    // One run of the watch: lowers the new streams of every lowered application and puts back what is left to
    // put back. The timer calls it.
    void watch();
    // At quit: every stream and server entry back as it was, waiting on the app-volume queue for it.
    void restoreNow();
    // Lowers the new streams of lowered applications as the server reports them, instead of looking every
    // watchInterval, so that nothing wakes while nothing changes. The reports come on the server's thread and are
    // handed to `main`, which must then take work from any thread. The reports are asked for only while something
    // is lowered or still to be put back, and given up again once nothing is: until then the server's watch costs
    // nothing.
    void followStreams();
    // Whether the server's reports of new streams are being heard now.
    bool followingStreams() const { return streamReports_.has_value(); }

    // The parent process from /proc.
    static std::optional<std::int64_t> procParent(std::int64_t pid) { return parentProcess(pid); }

private:
    struct Pending {
        double level = 1;
        std::uint64_t request = 0;
    };

    AppMatch matchOf(const std::string& bundleID) const;
    // Hands changes to the app-volume queue, queueing a run unless one is queued already.
    void post(std::vector<StreamLowering::Change> changes);
    void startWatch();
    // Queues a look at the lowered applications' streams, and the reset still wanted.
    void lookAgain();
    // Whether the timer must look again: a reset or a put-back is unconfirmed, or no report tells of new streams.
    bool watchNeeded() const;
    // Something is lowered, asked for, or still to be put back.
    bool busy() const;
    // Hears the server's reports of new streams while busy (when following was asked for), and stops hearing them
    // when not.
    void updateFollowing();
    void streamsAppeared();
    void answered(const StreamLowering::Outcome& outcome);

    SoundServer& server_;
    Executor& queue_;
    Executor& main_;
    Desktop desktop_;
    std::int64_t ownPid_;
    // Lives on the app-volume queue; queued work holds it too.
    std::shared_ptr<StreamLowering> lowering_;
    // Levels asked for and not yet confirmed, by bundle identifier.
    std::map<std::string, Pending> pending_;
    std::uint64_t lastRequest_ = 0;
    // What to tell each caller of set(), by request.
    std::map<std::uint64_t, std::function<void(bool)>> answers_;
    // A reset was asked for and has not been confirmed; the watch asks again.
    bool resetWanted_ = false;
    bool resetInFlight_ = false;
    // The last run left record entries it could not put back yet.
    bool leftovers_ = false;
    // As the last run on the server found it.
    SoundServerState serverState_ = SoundServerState::ready;
    // Counts the runs in a row that could not list the streams.
    Backoff retries_{watchInterval, longestRetry};
    DelayedTask watchTask_;
    double watchTaskDelay_ = 0;
    bool followWanted_ = false;
    std::optional<Subscription> streamReports_;
    Lifetime lifetime_;
};

} // namespace ferlune
