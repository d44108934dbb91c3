// The General page's per-application volume switch against the test command's real sound server, and against an
// address where none answers.
#include "UI/SettingsView/GeneralTab.h"

#include "Platform/Audio/Linux/PulseSoundServer.h"
#include "Platform/Audio/ServerAppVolume.h"
#include "Platform/Defaults/Sim/SimRecordStore.h"
#include "Platform/Pulse/PulseConnection.h"
#include "SettingsWorld.h"
#include "Support/Pactl.h"
#include "Support/RequireService.h"
#include "UI/Controls/ToggleSwitch.h"

#include <unistd.h>

namespace ferlune {
namespace {

class GeneralTabPulseTest : public ViewTest {
protected:
    // Whether the page offers the switch while the application volume talks to `server` (none: the test server).
    bool switchOffered(std::optional<std::string> server) {
        PulseConnection connection("Ferlune test", std::move(server));
        PulseSoundServer sound(connection);
        SimRecordStore records;
        ManualScheduler audio;
        ServerAppVolume volume(sound, records, audio, world.main, {}, ::getpid());
        // The first look at the server, then its answer on the main queue.
        audio.runPending();
        world.main.runPending();
        world.appVolumeAvailable = !volume.needsSoundServer();
        GeneralTab tab(world.services());
        tab.show();
        return tab.appVolumeSwitch()->isEnabled();
    }

    SettingsWorld world;
};

TEST_F(GeneralTabPulseTest, TheAppVolumeSwitchFollowsTheSoundServer) {
    FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "A sound server (PULSE_SERVER)");
    EXPECT_TRUE(switchOffered(std::nullopt)) << "the test's server answers";
    EXPECT_FALSE(switchOffered("unix:/nonexistent/ferlune-no-server")) << "no server there";
}

} // namespace
} // namespace ferlune
