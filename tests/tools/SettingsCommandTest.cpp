// Runs the built ferlune-tool's settings subcommands on fixture files, as a user or a script would.
#include "GestureCore/SettingsIO.h"
#include "Support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ferlune {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path data = fs::path(FERLUNE_TEST_DATA) / "settings";

class SettingsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testScratchDir("ferlune-settings-tool-");
        fs::remove_all(dir);
        fs::create_directories(dir / "work");
    }
    void TearDown() override { fs::remove_all(dir); }

    ToolRun settings(std::vector<std::string> args) const {
        args.insert(args.begin(), "settings");
        return runTool(args, dir);
    }

    // A copy of a fixture (or of given bytes) in the test's own folder, named settings.json.
    std::string scratch(const std::string& bytes) const {
        return writeFileBytes(dir / "work" / "settings.json", bytes).string();
    }

    std::vector<std::string> workEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "work")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

TEST_F(SettingsCommandTest, NormalizePrintsTheBytesTheProgramWrites) {
    const std::string fixture = (data / "full.json").string();
    ToolRun run = settings({"normalize", fixture});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.out, SettingsIO::encode(SettingsIO::decode(readFileBytes(fixture))));
}

TEST_F(SettingsCommandTest, NormalizingNormalizedOutputChangesNothing) {
    ToolRun first = settings({"normalize", (data / "damaged.json").string()});
    ASSERT_EQ(first.status, 0) << first.errors;
    ToolRun second = settings({"normalize", scratch(first.out)});
    ASSERT_EQ(second.status, 0) << second.errors;
    EXPECT_EQ(second.out, first.out);
    json value = json::parse(first.out);
    EXPECT_EQ(value["version"], 1);
    EXPECT_EQ(value["apps"].size(), 2u);
    EXPECT_EQ(value["flicks"], json::parse(R"({"left": {"inverted": false, "kind": "mute"}})"));
}

// A shell hands a file over as a pipe (process substitution, /dev/stdin); only a folder is refused.
TEST_F(SettingsCommandTest, FileMayBeAPipe) {
    const std::string frames = shellQuoted((data / "right-slide.jsonl").string());
    const std::string out = (dir / "out").string();
    for (const std::string& arguments :
         {std::string("settings normalize /dev/stdin"), std::string("settings resolve /dev/stdin --bundle firefox"),
          "replay --settings /dev/stdin " + frames}) {
        const std::string command = "cat " + shellQuoted((data / "full.json").string()) + " | " +
                                    shellQuoted(FERLUNE_TOOL) + " " + arguments + " >" + shellQuoted(out);
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << arguments;
        EXPECT_EQ(WEXITSTATUS(raw), 0) << arguments;
        EXPECT_FALSE(readFileBytes(out).empty()) << arguments;
    }
}

TEST_F(SettingsCommandTest, BadInputExitsWithStatusTwoAndAMessage) {
    const std::string good = (data / "full.json").string();
    const std::vector<std::vector<std::string>> cases = {
        {"normalize", (dir / "missing.json").string()},
        {"normalize", (data / "array.json").string()},
        {"normalize", (data / "empty-file.json").string()},
        {"normalize", (data / "truncated.json").string()},
        {"normalize", (dir / "work").string()},
        {"normalize"},
        {"normalize", good, "--pretty"},
        {"resolve", (dir / "missing.json").string()},
        {"resolve", (data / "array.json").string()},
        {"resolve", good, "--layer", "Command"},
        {"resolve", good, "--layer"},
        {"resolve", good, "--bundle"},
        {"resolve", good, "--verbose"},
        {"resolve"},
        {"tidy", good},
        {},
    };
    for (const auto& args : cases) {
        ToolRun run = settings(args);
        std::string joined;
        for (const auto& a : args) {
            joined += a + " ";
        }
        EXPECT_EQ(run.status, 2) << joined;
        EXPECT_FALSE(run.errors.empty()) << joined;
        EXPECT_TRUE(run.out.empty()) << joined;
    }
    EXPECT_EQ(workEntries(), std::vector<std::string>{}); // nothing was copied aside
}

TEST_F(SettingsCommandTest, LoadOfAMissingFileGivesTheDefaults) {
    ToolRun run = settings({"load", (dir / "work" / "settings.json").string()});
    ASSERT_EQ(run.status, 0) << run.errors;
    json value = json::parse(run.out);
    EXPECT_EQ(value["apps"].size(), 11u);
    EXPECT_EQ(value["apps"][0]["bundleID"], "firefox");
    EXPECT_EQ(value["global"]["edgeBottom"]["kind"], "tracks");
    EXPECT_EQ(value["commandLayer"]["edgeBottom"]["kind"], "tabs");
    EXPECT_EQ(value["flicks"], json::object());
    EXPECT_TRUE(workEntries().empty());
}

TEST_F(SettingsCommandTest, LoadCopiesAnUndecodableFileAsideAndShowsTheDefaults) {
    const std::string bytes = readFileBytes(data / "truncated.json");
    const std::string file = scratch(bytes);
    ToolRun run = settings({"load", file});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(json::parse(run.out)["apps"].size(), 11u);
    std::vector<std::string> entries = workEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].starts_with("settings.corrupt-") && entries[0].ends_with(".json")) << entries[0];
    EXPECT_EQ(readFileBytes(dir / "work" / entries[0]), bytes);
    EXPECT_EQ(readFileBytes(file), bytes);
}

TEST_F(SettingsCommandTest, LoadOfAGoodFileMatchesNormalize) {
    const std::string fixture = (data / "full.json").string();
    ToolRun load = settings({"load", fixture});
    ToolRun normalize = settings({"normalize", fixture});
    ASSERT_EQ(load.status, 0);
    EXPECT_EQ(load.out, normalize.out);
}

TEST_F(SettingsCommandTest, ResolveWithoutApplicationInTheBaseLayer) {
    ToolRun run = settings({"resolve", (data / "full.json").string()});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(json::parse(run.out), json::parse(R"({
        "actions": {
            "edgeLeft": {"kind": "brightness", "inverted": false},
            "edgeRight": {"kind": "volume", "inverted": true},
            "edgeTop": {"kind": "appSwitcher", "inverted": false,
                        "targets": ["file:///usr/share/applications/firefox.desktop",
                                    "file:///usr/share/applications/org.gnome.Nautilus.desktop"]},
            "edgeBottom": {"kind": "tracks", "inverted": false},
            "cornerTopLeft": {"kind": "pushToTalk", "inverted": false},
            "cornerTopRight": {"kind": "mute", "inverted": false},
            "cornerBottomLeft": {"kind": "customKey", "inverted": false,
                                 "key": {"keyCode": 1, "modifiers": 1179648, "display": "⌘⇧S"}},
            "cornerBottomRight": {"kind": "shortcut", "inverted": false, "shortcutName": "backup"}},
        "activeSlots": ["edgeLeft", "edgeRight", "edgeTop", "edgeBottom",
                        "cornerTopLeft", "cornerTopRight", "cornerBottomLeft", "cornerBottomRight"],
        "stepMM": {"left": 3.0, "right": 3.0, "top": 8.0, "bottom": 15.0},
        "flickEdges": ["left", "bottom"],
        "usesAppVolume": true})"));
}

TEST_F(SettingsCommandTest, ResolveForAnApplicationAndALayer) {
    struct Case {
        std::vector<std::string> options;
        std::string slot;
        std::string kind;
        bool active;
        std::string edge;
        double step;
    };
    const Case cases[] = {
        {{"--bundle", "firefox"}, "edgeBottom", "tabs", true, "bottom", 15},
        {{"--bundle", "firefox"}, "cornerTopRight", "none", false, "", 0},
        {{"--bundle", "firefox"}, "edgeLeft", "brightness", true, "left", 3},
        {{"--bundle", "vlc"}, "edgeLeft", "appVolume", true, "left", 3},
        {{"--layer", "command"}, "edgeRight", "appVolume", true, "right", 3},
        {{"--layer", "command"}, "edgeTop", "appSwitcher", true, "top", 8},
        {{"--layer", "control"}, "edgeTop", "clipboard", true, "top", 8},
        {{"--layer", "control", "--bundle", "firefox"}, "edgeBottom", "spaces", true, "bottom", 15},
        {{"--layer", "base"}, "edgeBottom", "tracks", true, "bottom", 15},
        {{"--call"}, "edgeBottom", "none", false, "bottom", 15},
        {{"--call"}, "cornerBottomLeft", "micMute", true, "", 0},
        {{"--call"}, "cornerTopRight", "none", false, "", 0},
        {{"--call", "--bundle", "firefox"}, "edgeBottom", "tabs", true, "bottom", 15},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"resolve", (data / "full.json").string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ToolRun run = settings(args);
        std::string label = c.options[0] + " " + (c.options.size() > 1 ? c.options[1] : "") + " " + c.slot;
        ASSERT_EQ(run.status, 0) << label << run.errors;
        json value = json::parse(run.out);
        EXPECT_EQ(value["actions"][c.slot]["kind"], c.kind) << label;
        const auto& active = value["activeSlots"];
        EXPECT_EQ(std::find(active.begin(), active.end(), c.slot) != active.end(), c.active) << label;
        if (!c.edge.empty()) {
            EXPECT_NEAR(value["stepMM"][c.edge].get<double>(), c.step, 1e-9) << label;
        }
    }
}

TEST_F(SettingsCommandTest, ResolveWithTheCallOverlayReplacesTheGlobalSlots) {
    ToolRun run = settings({"resolve", (data / "full.json").string(), "--call"});
    ASSERT_EQ(run.status, 0) << run.errors;
    json value = json::parse(run.out);
    EXPECT_EQ(value["activeSlots"], json::parse(R"(["edgeLeft", "edgeRight", "cornerTopLeft", "cornerBottomLeft"])"));
    EXPECT_EQ(value["actions"]["edgeRight"], json::parse(R"({"kind": "volume", "inverted": false})"));
    EXPECT_EQ(value["flickEdges"], json::parse(R"(["left", "bottom"])"));
}

class ReplaySettingsTest : public SettingsCommandTest {
protected:
    // The replay of a slide up the right edge (x = 118 mm) by 12 mm, as a list of output objects.
    std::vector<json> replay(std::vector<std::string> options, int* status = nullptr) const {
        options.insert(options.begin(), "replay");
        options.push_back((data / "right-slide.jsonl").string());
        const ToolRun run = runTool(options, dir);
        if (status) {
            *status = run.status;
        }
        std::vector<json> lines;
        for (const std::string& line : run.lines) {
            lines.push_back(json::parse(line));
        }
        return lines;
    }

    static int steps(const std::vector<json>& lines) {
        int count = 0;
        for (const json& line : lines) {
            for (const json& event : line["events"]) {
                count += event["type"] == "edgeStep" ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(ReplaySettingsTest, ContextFollowsApplicationLayerAndFeel) {
    const std::string file = (data / "right-edge-per-app.json").string();
    struct Case {
        std::vector<std::string> options;
        std::string firstNote;
        int steps;
    };
    const Case cases[] = {
        {{"--settings", file}, "inactiveSlot", 0},                                   // right edge off globally
        {{"--settings", file, "--bundle", "vlc"}, "edgePending", 1},                 // 12 mm discrete step
        {{"--settings", file, "--layer", "control"}, "edgePending", 4},              // 3 mm level step
        {{"--settings", file, "--layer", "control", "--width", "200"}, "middle", 0}, // x = 118 is mid-surface
        {{"--settings", (data / "empty-object.json").string()}, "edgePending", 3},   // defaults: 4 mm
    };
    for (const Case& c : cases) {
        int status = -1;
        std::vector<json> lines = replay(c.options, &status);
        std::string label;
        for (const auto& o : c.options) {
            label += o + " ";
        }
        ASSERT_EQ(status, 0) << label << readFileBytes(dir / "err");
        ASSERT_EQ(lines.size(), 4u) << label;
        EXPECT_EQ(lines[0]["note"], c.firstNote) << label;
        EXPECT_EQ(steps(lines), c.steps) << label;
    }
}

TEST_F(ReplaySettingsTest, BadOptionsAndFilesExitWithStatusTwo) {
    const std::string good = (data / "right-edge-per-app.json").string();
    const std::string corrupt = scratch("{\"global\": ");
    const std::vector<std::vector<std::string>> cases = {
        {"--settings", good, "--context", (data / "empty-object.json").string()},
        {"--settings", good, "--layer", "shift"},
        {"--settings", good, "--width", "0"},
        {"--settings", good, "--width", "1e300"},
        {"--settings", good, "--height", "tall"},
        {"--settings", good, "--settings", good},
        {"--bundle", "vlc"},
        {"--settings", (dir / "missing.json").string()},
        {"--settings", corrupt},
    };
    for (const auto& options : cases) {
        int status = -1;
        std::vector<json> lines = replay(options, &status);
        EXPECT_EQ(status, 2) << options[0] << " " << options[1];
        EXPECT_TRUE(lines.empty());
        EXPECT_FALSE(readFileBytes(dir / "err").empty());
    }
    // Replaying never copies an unusable settings file aside.
    EXPECT_EQ(workEntries(), std::vector<std::string>{"settings.json"});
}

} // namespace
} // namespace ferlune
