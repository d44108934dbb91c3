#include "Platform/Lights/KeyboardBacklight.h"
#include "Platform/Lights/Linux/SysfsKeyboardBacklight.h"
#include "Platform/Lights/Sim/SimKeyboardBacklight.h"
#include "Platform/Lights/Sim/SimSessionBrightness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferlune {
namespace {

namespace fs = std::filesystem;

TEST(KeyboardBacklightTest, EveryChangeMovesAtLeastOneLevel) {
    struct Case {
        double value;
        int current;
        int maxLevel;
        int expected;
    };
    const Case cases[] = {
        {0.5 + 0.0625, 1, 2, 2}, // a small step up on three levels still moves
        {0.5 - 0.0625, 1, 2, 0}, // and down
        {0.5, 1, 2, 1},          // no change, no move
        {1.0, 3, 3, 3},          // already at the top
        {-0.5, 0, 3, 0},         // clamped below
        {2.0, 1, 3, 3},          // clamped above
        {0.7, 0, 3, 2},          // a big step lands on the nearest level
        {0.5, 100, 255, 128},    // fine-grained lights take the nearest level
        {100.5 / 255, 100, 255, 101},
        {0.3, 0, 0, 0}, // no levels at all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyboardBacklight::levelFor(c.value, c.current, c.maxLevel), c.expected)
            << "value " << c.value << " from level " << c.current << " of " << c.maxLevel;
    }
}

TEST(KeyboardBacklightTest, SimulatedLightFollowsTheSameSteps) {
    SimKeyboardBacklight light(2, 1);
    EXPECT_TRUE(light.setBrightness(0.55));
    EXPECT_EQ(light.level(), 2);
    light.failWrites = true;
    EXPECT_FALSE(light.setBrightness(0.0));
    EXPECT_EQ(light.level(), 2);
    EXPECT_FALSE(SimKeyboardBacklight(0).isUsable());
}

// A fake /sys/class/leds in a temporary folder.
class SysfsKeyboardBacklightTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ferlune-leds.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Traversable by the unprivileged file identity some tests switch to.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path addLed(const std::string& name, int maxLevel, int level) {
        const fs::path dir = root_ / name;
        fs::create_directories(dir);
        std::ofstream(dir / "max_brightness") << maxLevel << "\n";
        std::ofstream(dir / "brightness") << level << "\n";
        return dir;
    }

    static int readLevel(const fs::path& dir) {
        std::ifstream file(dir / "brightness");
        int level = -1;
        file >> level;
        return level;
    }

    fs::path root_;
};

TEST_F(SysfsKeyboardBacklightTest, StepsThroughEachKindOfLight) {
    struct Case {
        int maxLevel;
        int start;
        double value;
        int expected;
    };
    const Case cases[] = {
        {2, 1, 0.5 + 1.0 / 16, 2},
        {3, 3, 1.0 - 1.0 / 16, 2},
        {255, 0, 1.0 / 16, 16},
        {255, 128, 128.2 / 255, 129},
    };
    for (const auto& c : cases) {
        const fs::path dir = addLed("tpacpi::kbd_backlight", c.maxLevel, c.start);
        auto session = std::make_shared<SimSessionBrightness>();
        SysfsKeyboardBacklight light(session, root_);
        ASSERT_TRUE(light.isUsable());
        EXPECT_EQ(light.name(), "tpacpi::kbd_backlight");
        EXPECT_DOUBLE_EQ(*light.brightness(), static_cast<double>(c.start) / c.maxLevel);
        EXPECT_TRUE(light.setBrightness(c.value));
        EXPECT_EQ(readLevel(dir), c.expected) << "levels 0-" << c.maxLevel;
        EXPECT_TRUE(session->writes.empty()) << "a writable light is written directly";
        fs::remove_all(dir);
    }
}

TEST_F(SysfsKeyboardBacklightTest, NoLightMeansUnusable) {
    addLed("input3::capslock", 1, 0);
    addLed("broken::kbd_backlight", 0, 0); // a maximum of 0 has no levels to set
    SysfsKeyboardBacklight light(nullptr, root_);
    EXPECT_FALSE(light.isUsable());
    EXPECT_FALSE(light.brightness().has_value());
    EXPECT_FALSE(light.setBrightness(1.0));

    SysfsKeyboardBacklight missingFolder(nullptr, root_ / "absent");
    EXPECT_FALSE(missingFolder.isUsable());
}

TEST_F(SysfsKeyboardBacklightTest, TakesTheFirstLightByName) {
    addLed("zz::kbd_backlight", 3, 0);
    addLed("asus::kbd_backlight", 2, 0);
    SysfsKeyboardBacklight light(nullptr, root_);
    EXPECT_EQ(light.name(), "asus::kbd_backlight");
    EXPECT_EQ(light.maxLevel(), 2);
}

TEST_F(SysfsKeyboardBacklightTest, RootOwnedLightIsWrittenThroughTheSession) {
    const fs::path dir = addLed("dell::kbd_backlight", 2, 0);
    fs::permissions(dir / "brightness", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto session = std::make_shared<SimSessionBrightness>();
    SysfsKeyboardBacklight light(session, root_);

    // As root, file permissions are not checked; take the file identity of an ordinary user for this thread.
    const bool privileged = geteuid() == 0;
    if (privileged) {
        setfsuid(65534);
    }
    const bool changed = light.setBrightness(0.6);
    session->refuse = true;
    const bool refused = light.setBrightness(0.6);
    if (privileged) {
        setfsuid(0);
    }

    EXPECT_TRUE(changed);
    EXPECT_EQ(session->writes, (std::vector<SimSessionBrightness::Write>{{"leds", "dell::kbd_backlight", 1}}));
    EXPECT_FALSE(refused) << "a refused session write is reported, not taken for success";
    EXPECT_EQ(readLevel(dir), 0);
}

} // namespace
} // namespace ferlune
