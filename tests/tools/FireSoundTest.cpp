// The microphone and output commands fired through ferlune-tool on the test command's sound server, each in a
// process of its own, as a script would.

#include "Support/Pactl.h"
#include "Support/RequireService.h"
#include "Support/ToolRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace ferlune {
namespace {

namespace fs = std::filesystem;

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 100; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

bool sourceMuted(const std::string& name) {
    return pactl::run("get-source-mute " + name).value_or("").find("yes") != std::string::npos;
}

class FireSoundTest : public testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "A sound server (PULSE_SERVER)");
        FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
        dir = testScratchDir();
        fs::remove_all(dir / "config");
        // The tool keeps its record of a microphone mute in the user defaults under this folder.
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }

    std::string fire(const std::string& kind) {
        const auto file = writeFileBytes(dir / (kind + ".json"), "{\"kind\": \"" + kind + "\"}");
        const ToolRun run = runTool({"fire", file.string()}, dir);
        EXPECT_EQ(run.status, 0) << run.errors;
        return run.lines.empty() ? std::string() : run.lines.front();
    }

    fs::path dir;
};

TEST_F(FireSoundTest, TheMicrophoneCommandMutesEveryMicrophoneAndALaterRunOpensThem) {
    pactl::Module first(pactl::microphoneModule("ferlune_fire_mic", (dir / "a.fifo").string(), pactl::cardProperties));
    pactl::Module second(pactl::microphoneModule("ferlune_fire_usb", (dir / "b.fifo").string(), pactl::cardProperties));
    ASSERT_TRUE(first.loaded() && second.loaded());
    ASSERT_TRUE(eventually([] { return pactl::run("get-source-mute ferlune_fire_usb").has_value(); }));
    pactl::run("set-source-mute ferlune_fire_mic 0");
    pactl::run("set-source-mute ferlune_fire_usb 0");

    EXPECT_EQ(fire("micMute"), R"({"text":"Microphone off","symbol":"mic.slash.fill"})");
    EXPECT_TRUE(sourceMuted("ferlune_fire_mic"));
    EXPECT_TRUE(sourceMuted("ferlune_fire_usb"));
    EXPECT_EQ(fire("micMute"), R"({"text":"Microphone on","symbol":"mic.fill"})");
    EXPECT_FALSE(sourceMuted("ferlune_fire_mic"));
    EXPECT_FALSE(sourceMuted("ferlune_fire_usb"));
}

TEST_F(FireSoundTest, TheOutputCommandMakesTheNextOutputTheDefault) {
    pactl::Module speakers("module-null-sink sink_name=ferlune_fire_speakers 'sink_properties=\"device.class=sound "
                           "device.description=Speakers device.form_factor=internal\"'");
    pactl::Module headphones("module-null-sink sink_name=ferlune_fire_headphones 'sink_properties=\"device.class=sound "
                             "device.description=Headphones device.bus=bluetooth\"'");
    ASSERT_TRUE(speakers.loaded() && headphones.loaded());
    ASSERT_TRUE(eventually([] { return pactl::run("set-default-sink ferlune_fire_speakers").has_value(); }));

    EXPECT_EQ(fire("nextOutput"), R"({"text":"Headphones","symbol":"headphones"})");
    EXPECT_TRUE(eventually([] {
        return pactl::run("get-default-sink").value_or("").find("ferlune_fire_headphones") != std::string::npos;
    }));
}

TEST_F(FireSoundTest, SoundCommandsSayWhetherTheServerIsGoneOrHasNoOutput) {
    if (!pactl::run("list short sinks").value_or("x").empty()) {
        GTEST_SKIP() << "the server holds outputs of its own";
    }
    // Up, without a single output.
    const std::string noOutput = R"({"text":"No audio output","symbol":"speaker.slash"})";
    EXPECT_EQ(fire("mute"), noOutput);
    EXPECT_EQ(fire("nextOutput"), noOutput);

    // Gone: every sound command says so, the microphone's too.
    const std::string server = std::getenv("PULSE_SERVER");
    ::setenv("PULSE_SERVER", ("unix:" + (dir / "no-server").string()).c_str(), 1);
    const std::string noServer = R"({"text":"No sound server","symbol":"speaker.badge.exclamationmark"})";
    EXPECT_EQ(fire("mute"), noServer);
    EXPECT_EQ(fire("nextOutput"), noServer);
    EXPECT_EQ(fire("micMute"), noServer);
    ::setenv("PULSE_SERVER", server.c_str(), 1);
}

} // namespace
} // namespace ferlune
