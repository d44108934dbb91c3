#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Linux/PulseSoundServer.h"
#include "Platform/Audio/ServerAppVolume.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Platform/Pulse/PulseWatch.h"
#include "Support/ChildProcess.h"
#include "Support/Pactl.h"
#include "Support/RequireService.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace ferlune {
namespace {

bool eventually(const std::function<bool()>& condition, int tries = 100) {
    for (int i = 0; i < tries; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

const std::string bundleID = "org.example.Player";

// An application whose sound comes from players it starts as children: one at once, another on SIGUSR1.
std::unique_ptr<ChildProcess> startApplication(const std::string& streamID) {
    const std::string player = "paplay --raw --property=application.id=" + streamID + " /dev/zero";
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{"sh", "-c", player + " & trap '" + player + " &' USR1; while :; do sleep 0.05; done"});
}

// The percent levels of the streams whose parent is `pid`, in the server's order.
std::vector<int> levelsOfChildren(pid_t pid) {
    std::vector<int> levels;
    for (const auto& input : pactl::sinkInputs()) {
        if (input.pid > 0 && ServerAppVolume::procParent(input.pid) == pid && !input.percent.empty()) {
            levels.push_back(input.percent.front());
        }
    }
    return levels;
}

bool onPipeWire() {
    return pactl::run("info").value_or("").find("on PipeWire") != std::string::npos;
}

// A stream-restore key of this use's own, so that what the server remembers from other tests, or from an earlier
// repetition of this one in the same process (`--gtest_repeat`), never meets it.
std::string uniqueID(const std::string& base) {
    static int uses = 0;
    return base + std::to_string(::getpid()) + "-" + std::to_string(++uses);
}

class PulseAppVolumeTest : public testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "A sound server (PULSE_SERVER)");
        sink = std::make_unique<pactl::NullSink>("ferlune_app_volume_test");
        ASSERT_TRUE(sink->loaded());
        // What every desktop loads, at the modules' defaults. PipeWire's session manager does it unasked.
        if (!onPipeWire()) {
            for (const char* module :
                 {"module-stream-restore", "module-device-restore", "module-default-device-restore"}) {
                modules.push_back(std::make_unique<pactl::Module>(module));
                ASSERT_TRUE(modules.back()->loaded()) << module;
            }
        }
    }

    std::unique_ptr<ServerAppVolume> makeVolume() {
        auto volume = std::make_unique<ServerAppVolume>(
            server, defaults, appVolume, main,
            ServerAppVolume::Desktop{.match =
                                         [this](const std::string& id) {
                                             return ServerAppVolume::AppMatch{
                                                 id,
                                                 application ? std::vector<std::int64_t>{application->pid()}
                                                             : std::vector<std::int64_t>{},
                                                 std::nullopt};
                                         }},
            ::getpid());
        settle();
        return volume;
    }

    // Sets a level and waits for the server's answer.
    std::optional<bool> setLevel(ServerAppVolume& volume, double level, const std::string& id = bundleID) {
        std::optional<bool> answer;
        volume.set(level, id, [&](bool done) { answer = done; });
        settle();
        return answer;
    }

    void settle() {
        for (int i = 0; i < 4; ++i) {
            appVolume.runPending();
            main.runPending();
        }
    }

    std::unique_ptr<pactl::NullSink> sink;
    std::vector<std::unique_ptr<pactl::Module>> modules;
    // As the program makes the application volume's connection.
    PulseConnection connection{"Ferlune test", std::nullopt, PulseConnection::slowListTimeout};
    PulseSoundServer server{connection};
    SimRecordStore defaults;
    ManualScheduler appVolume;
    ManualScheduler main;
    std::unique_ptr<ChildProcess> application;
};

TEST_F(PulseAppVolumeTest, LowersEveryStreamOfTheApplicationAndRestoresThemAtFull) {
    application = startApplication("org.example.Child");
    ASSERT_TRUE(eventually([&] { return levelsOfChildren(application->pid()).size() == 1; }));
    auto volume = makeVolume();

    std::optional<bool> answer;
    volume->set(0.5, bundleID, [&](bool done) { answer = done; });
    EXPECT_TRUE(volume->volumes.value().empty()) << "recorded only once the server confirmed it";
    settle();
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(eventually([&] { return levelsOfChildren(application->pid()) == (std::vector<int>{50}); }));
    EXPECT_EQ(volume->volumes.value(), (std::map<std::string, double>{{bundleID, 0.5}}));
    ASSERT_EQ(setLevel(*volume, 0.25), true);
    EXPECT_TRUE(eventually([&] { return levelsOfChildren(application->pid()) == (std::vector<int>{25}); }))
        << "absolute, never compounded";

    // A second stream of the lowered application is lowered by the watch.
    application->signal(SIGUSR1);
    ASSERT_TRUE(eventually([&] { return levelsOfChildren(application->pid()).size() == 2; }));
    main.advance(ServerAppVolume::watchInterval);
    settle();
    EXPECT_TRUE(eventually([&] { return levelsOfChildren(application->pid()) == (std::vector<int>{25, 25}); }));

    ASSERT_EQ(setLevel(*volume, 0.995), true);
    EXPECT_TRUE(eventually([&] {
        return levelsOfChildren(application->pid()) == (std::vector<int>{100, 100});
    })) << ::testing::PrintToString(levelsOfChildren(application->pid()));
    EXPECT_TRUE(volume->volumes.value().empty());
    EXPECT_FALSE(defaults.values.contains(ServerAppVolume::recordKey));
}

TEST_F(PulseAppVolumeTest, AfterACrashARecreatedStreamIsPutBackAndStaysBack) {
    const std::string streamID = uniqueID("org.example.Crashy");
    application = startApplication(streamID);
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(streamID) == std::vector<int>{100}; }));
    {
        auto volume = makeVolume();
        ASSERT_EQ(setLevel(*volume, 0.3), true);
        ASSERT_TRUE(eventually([&] { return pactl::levelsOf(streamID) == std::vector<int>{30}; }));
        // The program dies here: nothing is put back.
    }
    application.reset();
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(streamID).empty(); }));
    ASSERT_TRUE(defaults.values.contains(ServerAppVolume::recordKey));
    // The server gives the new stream the lowered level from its memory.
    application = startApplication(streamID);
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(streamID) == std::vector<int>{30}; }));

    auto restarted = makeVolume();
    EXPECT_TRUE(eventually([&] { return pactl::levelsOf(streamID) == std::vector<int>{100}; }))
        << "matched by its restore key, not by an index of the earlier run";
    EXPECT_FALSE(defaults.values.contains(ServerAppVolume::recordKey));

    // The server's memory holds the level from before, too.
    application.reset();
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(streamID).empty(); }));
    application = startApplication(streamID);
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(streamID).size() == 1; }));
    EXPECT_TRUE(eventually([&] { return pactl::levelsOf(streamID) == std::vector<int>{100}; }));
}

TEST_F(PulseAppVolumeTest, ResetKeepsTheUsersOwnDeviceMuteAndBalance) {
    pactl::NullSink hdmi("ferlune_app_volume_hdmi");
    ASSERT_TRUE(hdmi.loaded());
    ASSERT_TRUE(pactl::makeDefaultSink(sink->name()));
    const std::string streamID = uniqueID("org.example.Tv");
    application = startApplication(streamID);
    ASSERT_TRUE(eventually([&] { return pactl::streamsOf(streamID).size() == 1; }));
    // The user's own choice for this application: the other output, muted, left louder than right. It is the
    // set-up, not what is tested: PipeWire's session manager may still be linking the new stream and undo a move
    // made meanwhile, so the choice is made again until it holds.
    const std::string index = std::to_string(pactl::streamsOf(streamID).front().index);
    const int hdmiIndex = pactl::sinkIndex(hdmi.name());
    const auto chosen = [&] {
        const auto streams = pactl::streamsOf(streamID);
        return streams.size() == 1 && streams.front().sink == hdmiIndex && streams.front().muted &&
               streams.front().percent == std::vector<int>{70, 50};
    };
    bool held = false;
    for (int attempt = 0; attempt < 5 && !held; ++attempt) {
        ASSERT_TRUE(pactl::run("move-sink-input " + index + " " + hdmi.name()));
        ASSERT_TRUE(pactl::run("set-sink-input-mute " + index + " 1"));
        ASSERT_TRUE(pactl::run("set-sink-input-volume " + index + " 70% 50%"));
        held = eventually(chosen, 20);
    }
    ASSERT_TRUE(held) << ::testing::PrintToString(pactl::streamsOf(streamID).size());

    auto volume = makeVolume();
    ASSERT_EQ(setLevel(*volume, 0.3), true);
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(streamID) == std::vector<int>{30}; }));
    volume->resetAll();
    settle();
    EXPECT_TRUE(eventually(chosen)) << "the live stream is back as the user left it";
    EXPECT_TRUE(volume->volumes.value().empty());

    // The server remembers what the user chose, not what this program did: the next stream starts there.
    application.reset();
    ASSERT_TRUE(eventually([&] { return pactl::streamsOf(streamID).empty(); }));
    application = startApplication(streamID);
    EXPECT_TRUE(eventually(chosen));
}

// Two players declaring the same role: both servers remember their levels under one key.
TEST_F(PulseAppVolumeTest, PlayersSharingARoleEachComeBackToTheirOwnLevel) {
    const std::string role = uniqueID("ferlunetest");
    const std::string idA = uniqueID("org.example.RoleA");
    const std::string idB = uniqueID("org.example.RoleB");
    const auto startPlayer = [&](const std::string& id) {
        return std::make_unique<ChildProcess>(std::vector<std::string>{
            "paplay", "--raw", "--property=application.id=" + id, "--property=media.role=" + role, "/dev/zero"});
    };
    auto playerA = startPlayer(idA);
    auto playerB = startPlayer(idB);
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(idA).size() == 1 && pactl::levelsOf(idB).size() == 1; }));
    // The user turns B down to half; the server remembers it for the role.
    const auto setUsersLevel = [&] {
        const auto streams = pactl::streamsOf(idB);
        return streams.size() == 1 &&
               pactl::run("set-sink-input-volume " + std::to_string(streams.front().index) + " 50%") &&
               eventually([&] { return pactl::levelsOf(idB) == std::vector<int>{50}; }, 20);
    };
    bool set = false;
    for (int attempt = 0; attempt < 5 && !set; ++attempt) {
        set = setUsersLevel();
    }
    ASSERT_TRUE(set);
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(idA) == std::vector<int>{100}; }));
    std::map<std::string, std::int64_t> pids{{idA, playerA->pid()}, {idB, playerB->pid()}};
    auto volume = std::make_unique<ServerAppVolume>(
        server, defaults, appVolume, main,
        ServerAppVolume::Desktop{.match =
                                     [&](const std::string& id) {
                                         return ServerAppVolume::AppMatch{id, {pids[id]}, std::nullopt};
                                     }},
        ::getpid());
    settle();

    for (const auto& [id, level] : std::vector<std::pair<std::string, double>>{
             {idA, 0.3}, {idB, 0.2}, {idA, 1}, {idB, 1}, {idA, 0.3}, {idA, 1}}) {
        ASSERT_EQ(setLevel(*volume, level, id), true) << id << " " << level;
    }
    EXPECT_TRUE(eventually([&] {
        return pactl::levelsOf(idA) == std::vector<int>{100} && pactl::levelsOf(idB) == std::vector<int>{50};
    })) << ::testing::PrintToString(pactl::levelsOf(idA))
        << ::testing::PrintToString(pactl::levelsOf(idB));
    EXPECT_FALSE(defaults.values.contains(ServerAppVolume::recordKey));

    // While A is lowered, B's next stream starts at the user's level, not at A's.
    ASSERT_EQ(setLevel(*volume, 0.3, idA), true);
    playerB.reset();
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(idB).empty(); }));
    playerB = startPlayer(idB);
    pids[idB] = playerB->pid();
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(idB).size() == 1; }));
    main.advance(ServerAppVolume::watchInterval);
    settle();
    // PulseAudio shows its memory, the user's last level of the role; PipeWire shows none, so the role goes back
    // to the level its streams had when first lowered.
    const int usersLevel = onPipeWire() ? 100 : 50;
    EXPECT_TRUE(eventually([&] { return pactl::levelsOf(idB) == std::vector<int>{usersLevel}; }))
        << ::testing::PrintToString(pactl::levelsOf(idB));
    EXPECT_EQ(pactl::levelsOf(idA), std::vector<int>{30});

    // Raised, A's next stream starts at the user's level too.
    ASSERT_EQ(setLevel(*volume, 1, idA), true);
    playerA.reset();
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(idA).empty(); }));
    volume.reset();
    playerA = startPlayer(idA);
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(idA).size() == 1; }));
    EXPECT_TRUE(eventually([&] { return pactl::levelsOf(idA) == std::vector<int>{usersLevel}; }))
        << ::testing::PrintToString(pactl::levelsOf(idA));
}

TEST_F(PulseAppVolumeTest, TheServerReportsNewStreamsButNotChangesOfThem) {
    std::atomic<int> reports{0};
    auto subscription = server.watchStreams([&] { ++reports; });
    ASSERT_TRUE(subscription.has_value());
    ASSERT_TRUE(eventually([&] { return connection.watch().listening(); }));
    const int before = reports.load();
    const std::string id = uniqueID("org.example.Reported");
    application = startApplication(id);
    EXPECT_TRUE(eventually([&] { return reports.load() > before; }));
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(id).size() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int afterStart = reports.load();
    ASSERT_TRUE(pactl::run("set-sink-input-volume " + std::to_string(pactl::streamsOf(id).front().index) + " 40%"));
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(id) == std::vector<int>{40}; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(reports.load(), afterStart) << "a volume change is no new stream";
}

TEST_F(PulseAppVolumeTest, QuitPutsLiveStreamsBackAtOnce) {
    application = startApplication("org.example.Child");
    ASSERT_TRUE(eventually([&] { return levelsOfChildren(application->pid()).size() == 1; }));
    auto volume = makeVolume();
    ASSERT_EQ(setLevel(*volume, 0.5), true);
    ASSERT_TRUE(eventually([&] { return levelsOfChildren(application->pid()) == (std::vector<int>{50}); }));
    volume->restoreNow();
    EXPECT_TRUE(eventually([&] { return levelsOfChildren(application->pid()) == (std::vector<int>{100}); }))
        << ::testing::PrintToString(levelsOfChildren(application->pid()));
}

TEST_F(PulseAppVolumeTest, PlayersAreListedOnceEachAndLaterByTheirApplication) {
    application = startApplication("org.example.Child");
    ASSERT_TRUE(eventually([&] { return levelsOfChildren(application->pid()).size() == 1; }));
    application->signal(SIGUSR1);
    ASSERT_TRUE(eventually([&] { return levelsOfChildren(application->pid()).size() == 2; }));
    auto volume = makeVolume();
    std::optional<std::vector<AppVolume::Player>> listed;
    volume->players([&](std::vector<AppVolume::Player> players) { listed = std::move(players); });
    EXPECT_FALSE(listed.has_value()) << "the answer comes later";
    settle();
    ASSERT_TRUE(listed.has_value());
    const auto ours =
        std::count_if(listed->begin(), listed->end(), [](const auto& p) { return p.bundleID == "org.example.Child"; });
    EXPECT_EQ(ours, 1) << "two streams, one player";
}

// The app-volume queue's server, which stops before one stream write until released, so that a test can look at
// what else runs meanwhile; streams are written one after another, each confirmed before the next. It notes where
// each run of the app-volume queue begins (each lists the streams first), so that the exchanges of the run it
// stopped can be told from those of runs after it.
class GatedServer final : public SoundServer {
public:
    GatedServer(SoundServer& real, PulseConnection& connection) : real_(real), connection_(connection) {}

    std::optional<std::vector<Source>> sources() override { return real_.sources(); }
    std::optional<std::vector<Sink>> sinks() override { return real_.sinks(); }
    std::optional<std::string> defaultSink() override { return real_.defaultSink(); }
    std::optional<std::vector<Recorder>> recorders() override { return real_.recorders(); }
    std::optional<std::vector<Stream>> streams() override {
        {
            std::lock_guard guard(lock_);
            runStarts_.push_back(connection_.exchanges());
        }
        return real_.streams();
    }
    bool setDefaultSink(const std::string& name) override { return real_.setDefaultSink(name); }
    bool setSourceMute(SourceKey key, const std::string& name, bool muted) override {
        return real_.setSourceMute(key, name, muted);
    }
    bool setSourceVolume(SourceKey key, const std::string& name, const std::vector<double>& volume) override {
        return real_.setSourceVolume(key, name, volume);
    }
    StreamMemory streamMemory() override { return real_.streamMemory(); }
    std::optional<std::vector<Remembered>> remembered() override { return real_.remembered(); }
    bool writeRemembered(const Remembered& entry) override { return real_.writeRemembered(entry); }
    bool forgetRemembered(const std::string& key) override { return real_.forgetRemembered(key); }

    bool setStreamVolume(std::uint32_t index, const std::vector<double>& volume) override {
        std::unique_lock guard(lock_);
        if (--untilStop_ == 0) {
            stopped_ = true;
            stoppedRun_ = runStarts_.empty() ? 0 : runStarts_.size() - 1;
            changed_.notify_all();
            // Bounded, so that a test whose other side never comes fails instead of hanging.
            changed_.wait_for(guard, std::chrono::seconds(20), [&] { return released_; });
        }
        guard.unlock();
        return real_.setStreamVolume(index, volume);
    }

    // The `count`th write from now stops.
    void stopAt(int count) {
        std::lock_guard guard(lock_);
        untilStop_ = count;
    }
    bool waitUntilStopped() {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(20), [&] { return stopped_; });
    }
    bool released() {
        std::lock_guard guard(lock_);
        return released_;
    }
    void release() {
        std::lock_guard guard(lock_);
        released_ = true;
        changed_.notify_all();
    }
    // The exchanges with the server of the run that stopped, from its listing on; the whole run once it is over.
    std::uint64_t exchangesOfStoppedRun() {
        std::lock_guard guard(lock_);
        const auto end = stoppedRun_ + 1 < runStarts_.size() ? runStarts_[stoppedRun_ + 1] : connection_.exchanges();
        return end - runStarts_.at(stoppedRun_);
    }

private:
    SoundServer& real_;
    PulseConnection& connection_;
    std::mutex lock_;
    std::condition_variable changed_;
    int untilStop_ = -1;
    bool stopped_ = false;
    bool released_ = false;
    std::vector<std::uint64_t> runStarts_;
    std::size_t stoppedRun_ = 0;
};

TEST_F(PulseAppVolumeTest, ACrowdOfStreamsTakesOneListingAndOneWriteEachAndNeverHoldsUpTheMicrophone) {
    constexpr int crowd = 200;
    const std::string crowdID = uniqueID("org.example.Crowd");
    ChildProcess players({FERLUNE_STREAM_CROWD, std::to_string(crowd), crowdID});
    bool started = false;
    for (int i = 0; i < 600 && !started; ++i) {
        started = pactl::levelsOf(crowdID).size() == crowd;
        if (!started) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(started);
    const TempFolder folder;
    pactl::Module mic(
        pactl::microphoneModule("ferlune_crowd_mic", (folder / "mic.fifo").string(), pactl::cardProperties));
    ASSERT_TRUE(mic.loaded());
    ASSERT_TRUE(eventually([] { return pactl::run("get-source-mute ferlune_crowd_mic").has_value(); }));

    // As the program has them: the app-volume queue and the audio queue, each with its own connection.
    PulseConnection appConnection("Ferlune test app volume", std::nullopt, PulseConnection::slowListTimeout);
    PulseSoundServer appServer(appConnection);
    GatedServer gated(appServer, appConnection);
    PulseConnection micConnection("Ferlune test audio");
    PulseSoundServer micServer(micConnection);
    SimRecordStore micRecords;
    AudioDevices devices(micServer, micRecords, nullptr, ::getpid());
    // Connected before anything is lowered, as the program's audio connection is from its start.
    ASSERT_TRUE(eventually([&] { return micConnection.reachable(); }));
    SerialQueue mainQueue("test-main");
    SerialQueue appVolumeQueue("test-app-volume");
    SerialQueue audioQueue("test-audio");
    std::unique_ptr<ServerAppVolume> volume;
    mainQueue.sync([&] {
        volume = std::make_unique<ServerAppVolume>(gated, defaults, appVolumeQueue, mainQueue,
                                                   ServerAppVolume::Desktop{}, ::getpid());
    });
    const auto setLevelNow = [&](double level) {
        auto answer = std::make_shared<std::promise<bool>>();
        mainQueue.sync([&] { volume->set(level, crowdID, [answer](bool done) { answer->set_value(done); }); });
        return answer->get_future();
    };
    ASSERT_TRUE(setLevelNow(0.5).get());

    gated.stopAt(crowd / 2);
    auto lowered = setLevelNow(0.25);
    ASSERT_TRUE(gated.waitUntilStopped());
    std::optional<bool> muted;
    audioQueue.sync([&] { muted = devices.toggleMic(); });
    EXPECT_EQ(muted, true);
    EXPECT_FALSE(gated.released()) << "the microphone was muted while the streams were still being lowered";
    gated.release();
    EXPECT_TRUE(lowered.get());
    // Runs the watch makes meanwhile (it looks again every watchInterval) are not counted.
    EXPECT_EQ(gated.exchangesOfStoppedRun(), 1U + crowd) << "one listing, one write per stream";
    // PipeWire applies a confirmed volume a moment later, under load seconds later.
    EXPECT_TRUE(eventually([&] { return pactl::levelsOf(crowdID) == std::vector<int>(crowd, 25); }, 600));

    audioQueue.sync([&] { devices.toggleMic(); });
    mainQueue.sync([&] {
        volume->restoreNow();
        volume.reset();
    });
}

TEST(ServerAppVolumeWithoutServerTest, StepsFailWithTheSoundServerNamed) {
    {
        PulseConnection connection("Ferlune test", "unix:/nonexistent/ferlune-no-server");
        PulseSoundServer server(connection);
        SimRecordStore defaults;
        ManualScheduler appVolume;
        ManualScheduler main;
        ServerAppVolume volume(server, defaults, appVolume, main, {}, ::getpid());
        appVolume.runPending();
        main.runPending();
        EXPECT_EQ(volume.serverState(), SoundServerState::noServer);
        EXPECT_EQ(volume.step(RunningApp{1, bundleID, "Player", std::nullopt}, false, false), std::nullopt);
    }
}

} // namespace
} // namespace ferlune
