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

// Per-application volume on the sound server: an application's level is the absolute volume of each of its
// playback streams, so levels never compound. A lowered application's new streams are lowered by the watch, which
// runs every watchInterval while some application is lowered. The server remembers a stream's volume and gives it
// to the application's next streams, so what was lowered is kept in a saved record (each stream's restore key and
// its level before the first lowering); reset, quit and the next start put live streams back to that level and
// rewrite the server's memory to full volume, so no application stays quiet after a crash.
//
// The public operations run on the main thread; every server request runs on the audio queue.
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
        std::function<AppMatch(const std::string& bundleID)> match;
        // The application a process belongs to; none when it has no window of its own or no desktop entry.
        std::function<std::optional<RunningApp>(std::int64_t pid)> appOf;
    };
    // The parent of a process; none when it cannot be read. Any thread.
    using ParentOf = std::function<std::optional<std::int64_t>(std::int64_t pid)>;

    static constexpr double watchInterval = 1.5;
    // How many parents up from a stream's process are still its application.
    static constexpr int parentSteps = 4;
    static constexpr const char* recordKey = "appVolumeLowered";

    // Everything given must outlive this object and the work it queued. The saved record of an earlier run is
    // undone at once, on the audio queue.
    ServerAppVolume(SoundServer& server, RecordStore& defaults, Executor& audioQueue, Executor& main, Desktop desktop,
                    std::int64_t ownPid, ParentOf parentOf = procParent);
    ~ServerAppVolume() override;
    ServerAppVolume(const ServerAppVolume&) = delete;
    ServerAppVolume& operator=(const ServerAppVolume&) = delete;

    std::optional<Result> step(const std::optional<RunningApp>& app, bool up, bool fine) override;
    void resetAll() override;
    bool needsSoundServer() const override { return serverMissing_; }
    void players(std::function<void(std::vector<Player>)> answer) override;

    // Sets one application's level (clamped to 0–1; fullLevel or more is full volume). False when no sound
    // server was reachable at the last look.
    bool set(double level, const std::string& bundleID) override;
    // One run of the watch: lowers the new streams of every lowered application. The timer calls it.
    void watch();
    // At quit: every stream back to its level before lowering, waiting on the audio queue for it.
    void restoreNow();

    // The parent process from /proc.
    static std::optional<std::int64_t> procParent(std::int64_t pid);

    class Lowering;

private:
    void startWatch();
    void answerServer(bool reachable);

    Executor& audio_;
    Executor& main_;
    Desktop desktop_;
    std::int64_t ownPid_;
    ParentOf parentOf_;
    // Used on the audio queue only; queued work holds it too.
    std::shared_ptr<Lowering> lowering_;
    bool serverMissing_ = false;
    DelayedTask watchTask_;
    std::shared_ptr<ServerAppVolume*> self_;
};

} // namespace ferlune
