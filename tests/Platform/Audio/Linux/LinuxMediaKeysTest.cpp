/*
 * Tests LinuxMediaKeys with a simulated volume, simulated players and manually driven schedulers,
 * so each test decides when queued work runs. A press queues work on the worker scheduler, which
 * changes the volume or sends a player command. Any display it produces is then queued on the main
 * scheduler, and the callback collects it in `shown`.
 */
#include "Platform/Audio/Linux/LinuxMediaKeys.h"
#include "Platform/Audio/Sim/SimOutputVolume.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Media/Sim/SimMediaPlayers.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

class LinuxMediaKeysTest : public testing::Test {
protected:
    LinuxMediaKeysTest() {
        // Starts unmuted at 0.0625, the level the second mute display must show again.
        volume.current = {0.0625, false};
        // Player b is the one playing, though listed first with paused a after it; commands are
        // expected to reach b.
        players.list = {{"org.mpris.MediaPlayer2.b", "Playing"}, {"org.mpris.MediaPlayer2.a", "Paused"}};
    }

    SimOutputVolume volume;
    SimMediaPlayers players;
    ManualScheduler worker;
    ManualScheduler main;
    std::vector<LevelDisplay> shown;
    // Declared last, so the members it refers to are constructed before it; the worker scheduler
    // fills both of the first two scheduler slots, ahead of main.
    LinuxMediaKeys keys{volume, players, worker,
                        worker, main,    [this](const LevelDisplay& display) { shown.push_back(display); }};

    // Drains the worker before main, the order the work needs: a display is queued on main only
    // once the worker has run.
    void press(MediaKey key) {
        keys.press(key);
        worker.runPending();
        main.runPending();
    }
};

TEST_F(LinuxMediaKeysTest, MuteTogglesTheOutputAndShowsItsVolume) {
    press(MediaKey::mute);
    press(MediaKey::mute);
    // The first press mutes and shows level 0.0; the second unmutes and shows the kept 0.0625
    // again.
    const std::vector<LevelDisplay> expected{{"speaker.slash.fill", "Volume", 0.0},
                                             {"speaker.wave.2.fill", "Volume", 0.0625}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(volume.current, (OutputVolume::State{0.0625, false}));
}

TEST_F(LinuxMediaKeysTest, TransportKeysGoToThePlayingPlayerWithoutADisplay) {
    press(MediaKey::play);
    press(MediaKey::next);
    press(MediaKey::previous);
    const std::vector<std::pair<std::string, MediaCommand>> expected{
        {"org.mpris.MediaPlayer2.b", MediaCommand::playPause},
        {"org.mpris.MediaPlayer2.b", MediaCommand::next},
        {"org.mpris.MediaPlayer2.b", MediaCommand::previous}};
    EXPECT_EQ(players.sent, expected);
    EXPECT_TRUE(shown.empty());
}

TEST_F(LinuxMediaKeysTest, WorkRunsOnTheWorkerAndTheDisplayOnTheMainQueue) {
    // Pressed without draining, so each stage can be checked apart.
    keys.press(MediaKey::mute);
    EXPECT_FALSE(volume.current.muted) << "nothing happens on the caller's thread";
    worker.runPending();
    EXPECT_TRUE(volume.current.muted);
    EXPECT_TRUE(shown.empty());
    main.runPending();
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(LinuxMediaKeysTest, AMuteTheSoundServerCannotMakeSaysWhyAndARefusedOneNothing) {
    volume.available = false;
    // For each reason the server cannot act, the last display must equal what displayOf and
    // wordsOf give for that reason.
    for (const auto why : {SoundServerState::noServer, SoundServerState::notAnswering, SoundServerState::noOutput}) {
        volume.unavailableAs = why;
        press(MediaKey::mute);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), displayOf(why)) << why;
        EXPECT_EQ(shown.back().text, wordsOf(why).text) << why;
    }
    shown.clear();
    volume.available = true;
    // With the server available, both the refused mute and the refused play command must show
    // nothing, unlike the unavailable cases above.
    volume.failSetMuted = true;
    players.refuse = true;
    for (const auto key : {MediaKey::mute, MediaKey::play}) {
        press(key);
    }
    EXPECT_TRUE(shown.empty()) << "the server answers; only this change was refused";
}

} // namespace
} // namespace ferlune
