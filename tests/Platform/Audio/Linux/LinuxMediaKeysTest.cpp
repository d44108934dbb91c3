#include "Platform/Audio/Linux/LinuxMediaKeys.h"
#include "Platform/Audio/Sim/SimOutputVolume.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Lights/Sim/SimDisplayBrightness.h"
#include "Platform/Lights/Sim/SimKeyboardBacklight.h"
#include "Platform/Media/Sim/SimMediaPlayers.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

using Display = LinuxMediaKeys::Display;

class LinuxMediaKeysTest : public testing::Test {
protected:
    LinuxMediaKeysTest() {
        volume.current = {0.5, false};
        brightness.current = {32, 64};
        players.list = {{"org.mpris.MediaPlayer2.b", "Playing"}, {"org.mpris.MediaPlayer2.a", "Paused"}};
    }

    SimOutputVolume volume;
    SimDisplayBrightness brightness;
    SimMediaPlayers players;
    ManualScheduler worker;
    ManualScheduler media;
    ManualScheduler main;
    std::vector<Display> shown;
    LinuxMediaKeys keys{volume, brightness, players, nullptr,
                        worker, media,      main,    [this](const Display& display) { shown.push_back(display); }};

    void press(MediaKey key, bool fine = false) {
        keys.press(key, fine);
        worker.runPending();
        media.runPending();
        main.runPending();
    }
};

TEST_F(LinuxMediaKeysTest, VolumeKeysStepTheOutputAndShowTheLevel) {
    press(MediaKey::soundUp);
    press(MediaKey::soundDown, true);
    EXPECT_DOUBLE_EQ(volume.current.level, 0.5 + 1.0 / 16 - 1.0 / 64);
    const std::vector<Display> expected{{"speaker.wave.2.fill", "Volume", 0.5625},
                                        {"speaker.wave.2.fill", "Volume", 0.546875}};
    EXPECT_EQ(shown, expected);
}

TEST_F(LinuxMediaKeysTest, SilentOutputShowsTheCrossedSpeaker) {
    volume.current = {0.0625, false};
    press(MediaKey::soundDown);
    press(MediaKey::soundUp);
    press(MediaKey::mute);
    press(MediaKey::mute);
    const std::vector<Display> expected{{"speaker.slash.fill", "Volume", 0.0},
                                        {"speaker.wave.2.fill", "Volume", 0.0625},
                                        {"speaker.slash.fill", "Volume", 0.0},
                                        {"speaker.wave.2.fill", "Volume", 0.0625}};
    EXPECT_EQ(shown, expected);
}

TEST_F(LinuxMediaKeysTest, BrightnessKeysStepTheBacklightAndShowTheLevel) {
    press(MediaKey::brightnessUp);
    press(MediaKey::brightnessDown, true);
    EXPECT_EQ(brightness.written, (std::vector<int>{36, 35}));
    const std::vector<Display> expected{{"sun.max.fill", "Brightness", 36.0 / 64},
                                        {"sun.max.fill", "Brightness", 35.0 / 64}};
    EXPECT_EQ(shown, expected);
}

TEST_F(LinuxMediaKeysTest, TransportKeysGoToThePlayingPlayerWithoutADisplay) {
    press(MediaKey::play);
    press(MediaKey::next, true);
    press(MediaKey::previous);
    const std::vector<std::pair<std::string, MediaCommand>> expected{
        {"org.mpris.MediaPlayer2.b", MediaCommand::playPause},
        {"org.mpris.MediaPlayer2.b", MediaCommand::next},
        {"org.mpris.MediaPlayer2.b", MediaCommand::previous}};
    EXPECT_EQ(players.sent, expected);
    EXPECT_TRUE(shown.empty());
}

TEST_F(LinuxMediaKeysTest, MuteIgnoresTheFineFlag) {
    volume.current = {0.5, true};
    press(MediaKey::mute, true);
    EXPECT_EQ(volume.current, (OutputVolume::State{0.5, false}));
}

TEST_F(LinuxMediaKeysTest, WorkRunsOnTheWorkerAndTheDisplayOnTheMainQueue) {
    keys.press(MediaKey::soundUp, false);
    EXPECT_EQ(volume.current.level, 0.5) << "nothing happens on the caller's thread";
    worker.runPending();
    EXPECT_EQ(volume.current.level, 0.5625);
    EXPECT_TRUE(shown.empty());
    main.runPending();
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(LinuxMediaKeysTest, VolumePressesThatArriveTogetherBecomeOneChangeInTheirOrder) {
    volume.current = {0.9375, true};
    // Up, up (clamped at full), down, fine down: taken one by one in order, 0.9375 - 1/16 - 1/64.
    keys.press(MediaKey::soundUp, false);
    keys.press(MediaKey::soundUp, false);
    keys.press(MediaKey::soundDown, false);
    keys.press(MediaKey::soundDown, true);
    EXPECT_EQ(worker.pendingCount(), 1u);
    worker.runPending();
    main.runPending();
    EXPECT_EQ(volume.current, (OutputVolume::State{0.921875, false})) << "the first step up unmuted";
    EXPECT_EQ(volume.writes, 2) << "one level and one mute change for the whole burst";
    EXPECT_EQ(shown, (std::vector<Display>{{"speaker.wave.2.fill", "Volume", 0.921875}}));

    // Another key in between keeps the order: the presses after it form a batch of their own.
    volume.writes = 0;
    shown.clear();
    keys.press(MediaKey::soundDown, false);
    keys.press(MediaKey::mute, false);
    keys.press(MediaKey::soundDown, false);
    EXPECT_EQ(worker.pendingCount(), 3u);
    worker.runPending();
    main.runPending();
    const std::vector<Display> expected{{"speaker.wave.2.fill", "Volume", 0.859375},
                                        {"speaker.slash.fill", "Volume", 0.0},
                                        {"speaker.slash.fill", "Volume", 0.0}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(volume.current, (OutputVolume::State{0.796875, true})) << "a step down keeps the mute";

    // Once a batch is under way, later presses start the next one.
    shown.clear();
    keys.press(MediaKey::soundUp, false);
    worker.runPending();
    keys.press(MediaKey::soundUp, false);
    worker.runPending();
    main.runPending();
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(volume.current, (OutputVolume::State{0.921875, false}));
}

TEST_F(LinuxMediaKeysTest, FailedChangesShowNothing) {
    volume.available = false;
    brightness.failWrite = true;
    players.refuse = true;
    for (const auto key : {MediaKey::soundUp, MediaKey::mute, MediaKey::brightnessUp, MediaKey::play}) {
        press(key);
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(LinuxMediaKeysTest, IlluminationKeysStepTheKeyboardLight) {
    SimKeyboardBacklight light{64, 32};
    LinuxMediaKeys withLight{volume, brightness, players, &light,
                             worker, media,      main,    [this](const Display& display) { shown.push_back(display); }};
    withLight.press(MediaKey::illuminationUp, false);
    withLight.press(MediaKey::illuminationDown, true);
    worker.runPending();
    main.runPending();
    EXPECT_EQ(light.level(), 35);
    EXPECT_TRUE(shown.empty());

    press(MediaKey::illuminationUp); // no keyboard light: nothing, and nothing breaks
    EXPECT_TRUE(shown.empty());
}

} // namespace
} // namespace ferlune
