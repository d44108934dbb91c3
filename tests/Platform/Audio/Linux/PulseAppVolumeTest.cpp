#include "Platform/Audio/Linux/PulseSoundServer.h"
#include "Platform/Audio/ServerAppVolume.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Support/ChildProcess.h"
#include "Support/Pactl.h"
#include "Support/RequireService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace ferlune {
namespace {

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 100; ++i) {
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

class PulseAppVolumeTest : public testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "A sound server (PULSE_SERVER)");
        sink = std::make_unique<pactl::NullSink>("ferlune_app_volume_test");
        ASSERT_TRUE(sink->loaded());
    }

    std::unique_ptr<ServerAppVolume> makeVolume() {
        auto volume = std::make_unique<ServerAppVolume>(
            server, defaults, audio, main,
            ServerAppVolume::Desktop{
                [this](const std::string& id) {
                    return ServerAppVolume::AppMatch{
                        id, application ? std::vector<std::int64_t>{application->pid()} : std::vector<std::int64_t>{},
                        std::nullopt};
                },
                nullptr},
            ::getpid());
        settle();
        return volume;
    }

    void settle() {
        for (int i = 0; i < 4; ++i) {
            audio.runPending();
            main.runPending();
        }
    }

    std::unique_ptr<pactl::NullSink> sink;
    PulseConnection connection{"Ferlune test"};
    PulseSoundServer server{connection};
    SimRecordStore defaults;
    ManualScheduler audio;
    ManualScheduler main;
    std::unique_ptr<ChildProcess> application;
};

TEST_F(PulseAppVolumeTest, LowersEveryStreamOfTheApplicationAndRestoresThemAtFull) {
    application = startApplication("org.example.Child");
    ASSERT_TRUE(eventually([&] { return levelsOfChildren(application->pid()).size() == 1; }));
    auto volume = makeVolume();

    ASSERT_TRUE(volume->set(0.5, bundleID));
    settle();
    EXPECT_TRUE(eventually([&] { return levelsOfChildren(application->pid()) == (std::vector<int>{50}); }));
    EXPECT_EQ(volume->volumes.value(), (std::map<std::string, double>{{bundleID, 0.5}}));
    ASSERT_TRUE(volume->set(0.25, bundleID));
    settle();
    EXPECT_TRUE(eventually([&] { return levelsOfChildren(application->pid()) == (std::vector<int>{25}); }))
        << "absolute, never compounded";

    // A second stream of the lowered application is lowered by the watch.
    application->signal(SIGUSR1);
    ASSERT_TRUE(eventually([&] { return levelsOfChildren(application->pid()).size() == 2; }));
    main.advance(ServerAppVolume::watchInterval);
    settle();
    EXPECT_TRUE(eventually([&] { return levelsOfChildren(application->pid()) == (std::vector<int>{25, 25}); }));

    ASSERT_TRUE(volume->set(0.995, bundleID));
    settle();
    EXPECT_TRUE(eventually([&] { return levelsOfChildren(application->pid()) == (std::vector<int>{100, 100}); }));
    EXPECT_TRUE(volume->volumes.value().empty());
    EXPECT_FALSE(defaults.values.contains(ServerAppVolume::recordKey));
}

TEST_F(PulseAppVolumeTest, AfterACrashTheNextStartPutsTheApplicationBackAtFullVolume) {
    // PulseAudio remembers stream volumes only with this module; PipeWire's session manager always does.
    const bool pulseAudio = pactl::run("info").value_or("").find("on PipeWire") == std::string::npos;
    std::unique_ptr<pactl::Module> restore;
    if (pulseAudio) {
        restore = std::make_unique<pactl::Module>("module-stream-restore restore_device=false");
        ASSERT_TRUE(restore->loaded());
    }
    const std::string streamID = "org.example.Crashy";
    application = startApplication(streamID);
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(streamID).size() == 1; }));
    {
        auto volume = makeVolume();
        volume->set(0.3, bundleID);
        settle();
        ASSERT_EQ(pactl::levelsOf(streamID), (std::vector<int>{30}));
        // The program dies here: nothing is put back.
    }
    application.reset();
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(streamID).empty(); }));
    ASSERT_TRUE(defaults.values.contains(ServerAppVolume::recordKey));

    auto restarted = makeVolume();
    EXPECT_FALSE(defaults.values.contains(ServerAppVolume::recordKey));
    application = startApplication(streamID);
    ASSERT_TRUE(eventually([&] { return pactl::levelsOf(streamID).size() == 1; }));
    EXPECT_EQ(pactl::levelsOf(streamID), (std::vector<int>{100}));
}

TEST_F(PulseAppVolumeTest, QuitPutsLiveStreamsBackAtOnce) {
    application = startApplication("org.example.Child");
    ASSERT_TRUE(eventually([&] { return levelsOfChildren(application->pid()).size() == 1; }));
    auto volume = makeVolume();
    volume->set(0.5, bundleID);
    settle();
    ASSERT_TRUE(eventually([&] { return levelsOfChildren(application->pid()) == (std::vector<int>{50}); }));
    volume->restoreNow();
    EXPECT_TRUE(eventually([&] { return levelsOfChildren(application->pid()) == (std::vector<int>{100}); }));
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

TEST(ServerAppVolumeWithoutServerTest, StepsFailWithTheSoundServerNamed) {
    {
        PulseConnection connection("Ferlune test", "unix:/nonexistent/ferlune-no-server");
        PulseSoundServer server(connection);
        SimRecordStore defaults;
        ManualScheduler audio;
        ManualScheduler main;
        ServerAppVolume volume(server, defaults, audio, main, {}, ::getpid());
        audio.runPending();
        main.runPending();
        EXPECT_TRUE(volume.needsSoundServer());
        EXPECT_EQ(volume.step(RunningApp{1, bundleID, "Player", std::nullopt}, false, false), std::nullopt);
    }
}

} // namespace
} // namespace ferlune
