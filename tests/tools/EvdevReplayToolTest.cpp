// Runs the built ferlune-tool on recorded evdev devices.
#include "Support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ferlune::testScratchDir;
using nlohmann::json;

const fs::path recordings = fs::path(FERLUNE_TEST_DATA) / "evdev";

struct ReplayRun {
    int status = -1;
    std::vector<json> lines;
    std::string errors;
};

ReplayRun replay(std::vector<std::string> args) {
    args.insert(args.begin(), "replay");
    const ferlune::ToolRun tool = ferlune::runTool(args, testScratchDir());
    ReplayRun run{tool.status, {}, tool.errors};
    for (const std::string& line : tool.lines) {
        run.lines.push_back(json::parse(line));
    }
    return run;
}

fs::path writeFile(const std::string& name, const std::string& text) {
    return ferlune::writeFileBytes(testScratchDir() / name, text);
}

// A recording whose one device is described by `evdev` and `udev` blocks, with a single finger frame.
std::string recordingOf(const std::string& evdev, const std::string& udev) {
    return "devices:\n- node: /dev/input/event3\n  evdev:\n" + evdev + "  udev:\n" + udev +
           "  events:\n  - evdev:\n    - [1, 0, 3, 57, 1]\n    - [1, 0, 0, 0, 0]\n";
}

const std::string touchpadAxes = "    absinfo:\n"
                                 "      47: [0, 4, 0, 0, 0]\n"
                                 "      53: [0, 4000, 0, 0, 40]\n"
                                 "      54: [0, 2400, 0, 0, 40]\n"
                                 "      57: [0, 65535, 0, 0, 0]\n";
const std::string touchpadUdev = "    properties:\n    - ID_INPUT_TOUCHPAD=1\n";

TEST(EvdevReplayToolTest, OneLinePerAcceptedFrameOnTheDevicesSurface) {
    const auto run = replay({"--evdev", (recordings / "two-fingers.yml").string()});
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 6u);

    const json& first = run.lines[0];
    EXPECT_DOUBLE_EQ(first.at("t").get<double>(), 5.0);
    ASSERT_EQ(first.at("touches").size(), 1u);
    const json& touch = first.at("touches")[0];
    EXPECT_EQ(touch.at("id"), 10);
    EXPECT_DOUBLE_EQ(touch.at("x").get<double>(), 5);
    EXPECT_DOUBLE_EQ(touch.at("y").get<double>(), 30);
    EXPECT_DOUBLE_EQ(touch.at("major").get<double>(), 10);
    // 5 mm from the left of a 100 x 60 mm surface, halfway up: the left edge.
    EXPECT_EQ(first.at("events"), json::parse(R"([{"type": "edgeCandidate", "edge": "left"}])"));
    EXPECT_EQ(first.at("note"), "edgePending");

    EXPECT_EQ(run.lines[1].at("events"), json::parse(R"([{"type": "edgeBegan", "edge": "left"}])"));
    EXPECT_EQ(run.lines[2].at("touches").size(), 2u);
    EXPECT_EQ(run.lines[2].at("events"), json::parse(R"([{"type": "edgeEnded", "edge": "left"}])"))
        << "the second finger ends the slide";
    EXPECT_EQ(run.lines[4].at("touches")[0].at("id"), 12) << "a reused slot carries the new contact";
    EXPECT_DOUBLE_EQ(run.lines[5].at("t").get<double>(), 5.05);
    EXPECT_EQ(run.lines[5].at("touches"), json::array());
    for (const json& line : run.lines) {
        EXPECT_EQ(line.size(), 4u) << line.dump();
    }
}

TEST(EvdevReplayToolTest, PalmsAndOverrunsAsTheLiveInputSeesThem) {
    const auto run = replay({"--evdev", (recordings / "palm-dropped.yml").string()});
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 5u) << "the report ending an overrun yields no line";
    EXPECT_DOUBLE_EQ(run.lines[1].at("touches")[0].at("major").get<double>(), 1000);
    EXPECT_EQ(run.lines[1].at("note"), "palm");
    EXPECT_DOUBLE_EQ(run.lines[3].at("touches")[0].at("x").get<double>(), 95);
}

TEST(EvdevReplayToolTest, TheContextsSurfaceGivesWayToTheDevices) {
    const fs::path context = writeFile("context.json", R"({"width": 400, "height": 300})");
    const auto plain = replay({"--evdev", (recordings / "two-fingers.yml").string()});
    const auto withContext =
        replay({"--evdev", (recordings / "two-fingers.yml").string(), "--context", context.string()});
    ASSERT_EQ(withContext.status, 0) << withContext.errors;
    EXPECT_EQ(withContext.lines, plain.lines);
}

TEST(EvdevReplayToolTest, ADeviceThatFailsSelectionIsRefused) {
    struct Case {
        const char* what;
        std::string recording;
        const char* mentions;
    };
    const Case cases[] = {
        {"not a touchpad",
         recordingOf("    name: \"Some Mouse\"\n    id: [3, 1133, 16505, 273]\n" + touchpadAxes,
                     "    properties:\n    - ID_INPUT_MOUSE=1\n"),
         "not a touchpad"},
        {"too large",
         recordingOf("    name: \"Drawing Pad\"\n    id: [3, 1, 2, 3]\n    absinfo:\n      47: [0, 4, 0, 0, 0]\n"
                     "      53: [0, 40000, 0, 0, 40]\n      54: [0, 2400, 0, 0, 40]\n",
                     touchpadUdev),
         "outside"},
        {"no resolution",
         recordingOf("    name: \"Old Pad\"\n    id: [17, 2, 7, 0]\n    absinfo:\n      47: [0, 1, 0, 0, 0]\n"
                     "      53: [0, 4000, 0, 0, 0]\n      54: [0, 2400, 0, 0, 0]\n",
                     touchpadUdev),
         "cannot be read"},
    };
    for (const auto& c : cases) {
        const auto run = replay({"--evdev", writeFile("device.yml", c.recording).string()});
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_TRUE(run.lines.empty()) << c.what;
        EXPECT_NE(run.errors.find(c.mentions), std::string::npos) << c.what << ": " << run.errors;
    }
}

TEST(EvdevReplayToolTest, ARecordingAsLibinputRecordWritesIt) {
    // Header, hid, udev and quirks blocks, libinput's own events between the evdev groups, MSC_TIMESTAMP and
    // pressure rows that the touch input does not use.
    const auto run = replay({"--evdev", (recordings / "libinput-record.yml").string()});
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 4u);
    const double times[] = {0, 0.007012, 0.01402, 0.021031};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(run.lines[i].at("t").get<double>(), times[i]) << i;
    }
    // 1224 x 804 units at 12 units/mm: a 102 x 67 mm surface.
    EXPECT_EQ(run.lines[0].at("touches"), json::parse(R"([{"id": 300, "x": 5.0, "y": 33.5, "major": 0.0}])"));
    // A report that changes nothing the touch input reads is still a recorded frame: only the live input's
    // repeats while a finger rests are absent from a replay.
    EXPECT_EQ(run.lines[1].at("touches"), run.lines[0].at("touches"));
    EXPECT_DOUBLE_EQ(run.lines[2].at("touches")[0].at("y").get<double>(), 36);
    EXPECT_EQ(run.lines[3].at("touches"), json::array());
}

TEST(EvdevReplayToolTest, ARecordingWithoutUdevIsJudgedByItsAxes) {
    const std::string device = "devices:\n- node: /dev/input/event3\n  evdev:\n    name: \"Bare Pad\"\n"
                               "    id: [24, 1, 2, 3]\n" +
                               touchpadAxes;
    const std::string events = "  events:\n  - evdev:\n    - [1, 0, 3, 57, 1]\n    - [1, 0, 0, 0, 0]\n";
    const auto bare = replay({"--evdev", writeFile("bare.yml", device + events).string()});
    EXPECT_EQ(bare.status, 0) << "no key codes recorded: " << bare.errors;
    EXPECT_EQ(bare.lines.size(), 1u);

    const std::string mouseKeys = "    codes:\n      1: [272, 273, 274]\n      2: [0, 1]\n";
    const auto mouse = replay({"--evdev", writeFile("mouse.yml", device + mouseKeys + events).string()});
    EXPECT_EQ(mouse.status, 2);
    EXPECT_NE(mouse.errors.find("not a touchpad"), std::string::npos) << mouse.errors;
}

TEST(EvdevReplayToolTest, OutOfRangeValuesAreBoundedNotTrusted) {
    // The largest slot maximum a recording can hold: the slots kept stay bounded, and a contact in a slot beyond
    // them goes nowhere.
    const std::string hugeSlots = "    name: \"Odd Pad\"\n    id: [24, 1, 2, 3]\n    absinfo:\n"
                                  "      47: [0, 2147483647, 0, 0, 0]\n      53: [0, 4000, 0, 0, 40]\n"
                                  "      54: [0, 2400, 0, 0, 40]\n      57: [0, 65535, 0, 0, 0]\n";
    const std::string events = "  events:\n  - evdev:\n    - [1, 0, 3, 47, 2147483647]\n    - [1, 0, 3, 57, 1]\n"
                               "    - [1, 0, 0, 0, 0]\n  - evdev:\n    - [1, 0, 3, 47, 0]\n"
                               "    - [1, 0, 3, 57, 7]\n    - [1, 0, 0, 0, 0]\n";
    const std::string recording =
        "devices:\n- node: /dev/input/event3\n  evdev:\n" + hugeSlots + "  udev:\n" + touchpadUdev + events;
    const auto run = replay({"--evdev", writeFile("huge-slots.yml", recording).string()});
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0].at("touches"), json::array());
    EXPECT_EQ(run.lines[1].at("touches").size(), 1u);
}

TEST(EvdevReplayToolTest, YamlAliasesAreRefused) {
    // Each alias repeats the anchored group: a few lines that would stand for millions of events.
    std::string recording = "devices:\n- node: /dev/input/event3\n  evdev:\n    name: \"Pad\"\n"
                            "    id: [24, 1, 2, 3]\n" +
                            touchpadAxes + "  udev:\n" + touchpadUdev +
                            "  events:\n  - &frame\n    evdev:\n    - [1, 0, 3, 57, 1]\n    - [1, 0, 0, 0, 0]\n";
    for (int i = 0; i < 4; ++i) {
        recording += "  - *frame\n";
    }
    const auto run = replay({"--evdev", writeFile("aliases.yml", recording).string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_NE(run.errors.find("alias"), std::string::npos) << run.errors;
}

TEST(EvdevReplayToolTest, UnreadableRecordingsAndBadArguments) {
    EXPECT_EQ(replay({"--evdev", (testScratchDir() / "absent.yml").string()}).status, 2);
    EXPECT_EQ(replay({"--evdev", writeFile("bad.yml", "devices: [").string()}).status, 2);
    EXPECT_EQ(replay({"--evdev"}).status, 2);
    const auto both = replay({"--evdev", (recordings / "two-fingers.yml").string(), "frames.jsonl"});
    EXPECT_EQ(both.status, 2) << "a recording and a frames file together";
}

} // namespace
