#pragma once

#include "Platform/Audio/AppVolume.h"
#include "Platform/Audio/SoundServer.h"
#include "Platform/Concurrency/Executor.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class RecordStore;
struct ServerAppVolumeChange;

// Per-application volume on the sound server: an application's level is the absolute volume of each of its
// playback streams, so levels never compound. A lowered application's new streams are lowered by the watch, which
// runs every watchInterval while some application is lowered or something is left to put back.
//
// The server remembers a stream's level under the stream's restore key (its "module-stream-restore.id") and gives
// it to the next streams of that key, also after this program is gone. So before a key's streams are lowered, a
// saved record notes, once per key, the streams' level per channel and the server's own entry for the key as it was
// (its device, its mute, its volume per channel). Raising, reset, quit and the next start put the live streams of
// the key back to that level and the server's entry back as it was; on PipeWire, whose session manager keeps its
// own memory and shows clients none, the live streams are put back (the manager remembers that) and a key with no
// live stream waits in the record for its next stream.
//
// The public operations run on the main thread. Every server request runs on the app-volume queue, a queue of its
// own, so that a crowd of streams never delays the microphone or the output volume; each run there lists the
// streams once, and at most one run waits while another works.
class ServerAppVolume final : public AppVolume {
public:
    // How an application's streams are recognised.
    struct AppMatch {
        std::string bundleID;
        // The processes of the running application.
        std::vector<std::int64_t> pids;
        // The program its desktop entry starts, without folder.
        std::optional<std::string> binary;
        friend bool operator==(const AppMatch&, const AppMatch&) = default;
    };
    // What the desktop knows about applications. Main thread.
    struct Desktop {
        std::function<AppMatch(const std::string& bundleID)> match = {};
        // The application a process belongs to; none when it has no window of its own or no desktop entry.
        std::function<std::optional<RunningApp>(std::int64_t pid)> appOf = {};
    };
    // The parent of a process; none when it cannot be read. Any thread.
    using ParentOf = std::function<std::optional<std::int64_t>(std::int64_t pid)>;

    static constexpr double watchInterval = 1.5;
    // How many parents up from a stream's process are still its application.
    static constexpr int parentSteps = 4;
    static constexpr const char* recordKey = "appVolumeLowered";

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
    bool needsSoundServer() const override { return serverMissing_; }
    void players(std::function<void(std::vector<Player>)> answer) override;
    void set(double level, const std::string& bundleID, std::function<void(bool)> answer) override;

    // One run of the watch: lowers the new streams of every lowered application and puts back what is left to
    // put back. The timer calls it.
    void watch();
    // At quit: every stream and server entry back as it was, waiting on the app-volume queue for it.
    void restoreNow();

    // The parent process from /proc.
    static std::optional<std::int64_t> procParent(std::int64_t pid);

    class Lowering;

private:
    struct Pending {
        double level = 1;
        std::uint64_t request = 0;
    };
    struct Outcome;

    AppMatch matchOf(const std::string& bundleID) const;
    // Hands changes to the app-volume queue, queueing a run unless one is queued already.
    void post(std::vector<ServerAppVolumeChange> changes);
    void startWatch();
    void answered(const Outcome& outcome);

    Executor& queue_;
    Executor& main_;
    Desktop desktop_;
    std::int64_t ownPid_;
    // Lives on the app-volume queue; queued work holds it too.
    std::shared_ptr<Lowering> lowering_;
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
    bool serverMissing_ = false;
    DelayedTask watchTask_;
    std::shared_ptr<ServerAppVolume*> self_;
};

} // namespace ferlune
