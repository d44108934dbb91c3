#include "CoordinatorHarness.h"

#include "Platform/Actions/DisplayBrightnessLevel.h"
#include "Platform/Actions/OutputVolumeLevel.h"
#include "Platform/Audio/Linux/LinuxMediaKeys.h"
#include "Platform/Audio/Linux/PulseOutputVolume.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Lights/Sim/SimDisplayBrightness.h"
#include "Platform/Media/Linux/LinuxMediaPlayers.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Support/Pactl.h"
#include "Support/RequireService.h"
#include "Support/TestCoreApplication.h"
#include "Support/TestMprisPlayer.h"

#include <gtest/gtest.h>

namespace ferlune {
namespace {

// Slides fed through the coordinator reach the real sound server and a real media player on the session bus;
// the trackpad, the pointer and the keyboard are simulated.
class CoordinatorEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureTestCoreApplication(); }

    // The media keys and the levels as the program has them, working on `audio` (a manual queue the test runs) and
    // showing their display on the runner's on-screen display.
    void start(const Settings& settings = Settings()) {
        mediaKeys = std::make_unique<LinuxMediaKeys>(
            volume, players, audio, audio, h.mainQueue, [this](const LevelDisplay& display) {
                h.coordinator->runner().hud().show(display.symbol, display.text, display.level);
            });
        const LevelControls levels{{ActionKind::volume, volumeLevel}, {ActionKind::brightness, brightnessLevel}};
        h.start(mediaKeys.get(), settings, &levels);
    }

    // Runs the main queue, then the sound and player work it queued, then the displays that work queued.
    void settle() {
        h.settle();
        audio.runPending();
        h.mainQueue.runPending();
    }

    CoordinatorHarness h;
    ManualScheduler audio;
    PulseConnection pulse;
    PulseOutputVolume volume{pulse};
    SimDisplayBrightness brightness;
    LinuxMediaPlayers players;
    OutputVolumeLevel volumeLevel{volume, audio};
    DisplayBrightnessLevel brightnessLevel{brightness, audio};
    std::unique_ptr<LinuxMediaKeys> mediaKeys;
};

class VolumeEndToEndTest : public CoordinatorEndToEndTest {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "PulseAudio (PULSE_SERVER)");
        sink = std::make_unique<pactl::NullSink>("ferlune_coordinator_test");
        ASSERT_TRUE(sink->loaded());
        ASSERT_TRUE(pactl::run("set-sink-volume " + sink->name() + " 50%"));
    }

    std::unique_ptr<pactl::NullSink> sink;
};

TEST_F(VolumeEndToEndTest, SlideUpTheRightEdgeRaisesTheDefaultOutputBySixteenths) {
    start();
    h.slideRight(20, 40); // five steps of the classic preset's volume edge
    h.lift();
    settle();
    // 0.5 + 5/16 of 65536
    EXPECT_EQ(pactl::channelVolumes(sink->name()), (std::vector<long>{53248, 53248}));
    EXPECT_EQ(h.hudView.text, "Volume");
    EXPECT_EQ(h.hudView.symbol, "speaker.wave.2.fill");
    EXPECT_EQ(h.hudView.bar, 81.25);

    h.slideRight(60, 40); // and back down
    h.lift();
    settle();
    EXPECT_EQ(pactl::channelVolumes(sink->name()), (std::vector<long>{32768, 32768}));
}

TEST_F(VolumeEndToEndTest, SlideWithTheFineStepKeyMovesSixtyFourths) {
    start();
    h.input.flags = ModifierFlags::option;
    h.slideRight(20, 40);
    h.lift();
    settle();
    // 0.5 + 5/64 of 65536
    EXPECT_EQ(pactl::channelVolumes(sink->name()), (std::vector<long>{37888, 37888}));
}

TEST_F(CoordinatorEndToEndTest, SlideAlongTheBottomEdgeSkipsToTheNextTrack) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr &&
                                QDBusConnection::sessionBus().isConnected(),
                            "Session bus (DBUS_SESSION_BUS_ADDRESS)");
    TestMprisPlayer player(QStringLiteral("ferlunetest_coordinator"));
    ASSERT_TRUE(player.registered());
    player.set(QStringLiteral("Playing"));
    start();
    h.slideBottom(20, 46); // two steps of 12 mm to the right
    h.lift();
    settle();
    EXPECT_EQ(player.calls(), (std::vector<std::string>{"Next", "Next"}));

    h.slideBottom(60, 47);
    h.lift();
    settle();
    EXPECT_EQ(player.calls(), (std::vector<std::string>{"Next", "Next", "Previous"}));
}

} // namespace
} // namespace ferlune
