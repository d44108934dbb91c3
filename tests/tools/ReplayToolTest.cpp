// Runs the built ferlune-tool on fixture files, as a user or a script would.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path data = fs::path(FERLUNE_TEST_DATA) / "replay";

struct ToolRun {
    int status = -1;
    std::vector<std::string> lines; // stdout, line by line
    std::string errors;             // stderr
};

// A directory of the running test's own, so that tests run in parallel by ctest never share files.
fs::path testDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir =
        fs::path(testing::TempDir()) / (std::string("ferlune-") + info->test_suite_name() + "-" + info->name());
    fs::create_directories(dir);
    return dir;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

ToolRun replay(const std::vector<std::string>& args) {
    const fs::path dir = testDir();
    std::string command = shellQuoted(FERLUNE_TOOL) + " replay";
    for (const std::string& arg : args) {
        command += " " + shellQuoted(arg);
    }
    command += " >" + shellQuoted((dir / "out").string()) + " 2>" + shellQuoted((dir / "err").string());
    ToolRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream out(readAll(dir / "out"));
    for (std::string line; std::getline(out, line);) {
        run.lines.push_back(line);
    }
    run.errors = readAll(dir / "err");
    return run;
}

// A file in the temporary directory holding `text`.
std::string scratchFile(const std::string& name, const std::string& text) {
    const fs::path path = testDir() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Equal as parsed JSON, with numbers within 1e-9.
bool sameJson(const json& a, const json& b) {
    if (a.is_number() && b.is_number()) {
        return std::abs(a.get<double>() - b.get<double>()) <= 1e-9;
    }
    if (a.type() != b.type() || a.size() != b.size()) {
        return false;
    }
    if (a.is_object()) {
        for (const auto& [key, value] : a.items()) {
            if (!b.contains(key) || !sameJson(value, b[key])) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameJson(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

void expectOutput(const ToolRun& run, const fs::path& expectedFile) {
    std::istringstream expected(readAll(expectedFile));
    std::vector<std::string> expectedLines;
    for (std::string line; std::getline(expected, line);) {
        expectedLines.push_back(line);
    }
    ASSERT_EQ(run.lines.size(), expectedLines.size()) << run.errors;
    for (std::size_t i = 0; i < expectedLines.size(); ++i) {
        const json got = json::parse(run.lines[i], nullptr, false);
        ASSERT_FALSE(got.is_discarded()) << "output line " << i + 1 << ": " << run.lines[i];
        EXPECT_EQ(run.lines[i].find('\n'), std::string::npos);
        EXPECT_TRUE(sameJson(got, json::parse(expectedLines[i])))
            << "output line " << i + 1 << "\n  got:      " << run.lines[i] << "\n  expected: " << expectedLines[i];
    }
}

TEST(ReplayTool, ReplaysASlideWithTheDefaultContext) {
    const ToolRun run = replay({(data / "slide.jsonl").string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    expectOutput(run, data / "slide.expected.jsonl");
}

TEST(ReplayTool, ContextSetsSurfaceFeelSlotsHoldsFlicksAndSteps) {
    const ToolRun run =
        replay({"--context", (data / "corners.context.json").string(), (data / "corners.jsonl").string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    expectOutput(run, data / "corners.expected.jsonl");
}

TEST(ReplayTool, BadFramesLineStopsAfterPrintingTheEarlierLines) {
    const std::string good = R"({"t": 0, "touches": [{"id": 1, "x": 60, "y": 40}]})";
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"not JSON", "{\"t\": 1,"},
        {"not an object", "[1, 2]"},
        {"no time", R"({"touches": []})"},
        {"time as text", R"({"t": "1", "touches": []})"},
        {"no touches", R"({"t": 1})"},
        {"touches not an array", R"({"t": 1, "touches": {"id": 1}})"},
        {"touch not an object", R"({"t": 1, "touches": [3]})"},
        {"touch without x", R"({"t": 1, "touches": [{"id": 1, "y": 3}]})"},
        {"touch without id", R"({"t": 1, "touches": [{"x": 1, "y": 3}]})"},
        {"id as text", R"({"t": 1, "touches": [{"id": "1", "x": 1, "y": 3}]})"},
        {"id beyond 32 bits", R"({"t": 1, "touches": [{"id": 2147483648, "x": 1, "y": 3}]})"},
        {"id below 32 bits", R"({"t": 1, "touches": [{"id": -2147483649, "x": 1, "y": 3}]})"},
        {"fractional id", R"({"t": 1, "touches": [{"id": 1.5, "x": 1, "y": 3}]})"},
        {"major as text", R"({"t": 1, "touches": [{"id": 1, "x": 1, "y": 3, "major": "big"}]})"},
        {"blocked as number", R"({"t": 1, "touches": [], "blocked": 1})"},
        {"reset without flag", R"({"reset": {}})"},
        {"reset flag as text", R"({"reset": {"fingersLifted": "true"}})"},
        {"reset as boolean", R"({"reset": true})"},
        {"reset with a time", R"({"reset": {"fingersLifted": true}, "t": 1})"},
        {"reset with another key", R"({"reset": {"fingersLifted": true, "now": 1}})"},
    };
    for (const Case& c : cases) {
        // Lines 1 and 3 are frames, line 2 is blank, line 4 is bad, line 5 would be fine.
        const std::string frames =
            scratchFile("bad-line.jsonl", good + "\n\n" + good + "\n" + c.line + "\n" + good + "\n");
        const ToolRun run = replay({frames});
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_EQ(run.lines.size(), 2u) << c.name;
        EXPECT_NE(run.errors.find("line 4"), std::string::npos) << c.name << ": " << run.errors;
    }
}

TEST(ReplayTool, IdsSpanTheWholeSigned32BitRange) {
    const std::string frames = scratchFile("ids.jsonl", R"({"t": 0, "touches": [{"id": 2147483647, "x": 4, "y": 40}]}
{"t": 0.1, "touches": [{"id": 2147483647, "x": 4, "y": 40.5}]}
{"t": 0.2, "touches": []}
{"t": 0.3, "touches": [{"id": -2147483648, "x": 4, "y": 40}]}
{"t": 0.4, "touches": [{"id": -2147483648.0, "x": 4, "y": 50}]}
)");
    const ToolRun run = replay({frames});
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(json::parse(run.lines[1])["phase"], "edgePending");
    EXPECT_EQ(json::parse(run.lines[4])["phase"], "edgeActive");
}

TEST(ReplayTool, ResetBeforeAnyFrameAsksTheDeadlineAtZero) {
    const std::string context = scratchFile("tap.context.json", R"({"feel": {"doubleTapMS": 500}})");
    const std::string frames = scratchFile("reset-first.jsonl", R"({"reset": {"fingersLifted": false}}
{"t": 2, "touches": []}
{"t": 2.1, "touches": [{"id": 1, "x": 115, "y": 5}]}
{"t": 2.2, "touches": []}
{"reset": {"fingersLifted": true}}
)");
    const ToolRun run = replay({"--context", context, frames});
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_TRUE(json::parse(run.lines[0])["clickHoldDeadline"].is_null());
    EXPECT_EQ(json::parse(run.lines[0])["phase"], "ignoredUntilLift");
    EXPECT_NEAR(json::parse(run.lines[2])["clickHoldDeadline"].get<double>(), 2.6, 1e-9);
    EXPECT_NEAR(json::parse(run.lines[3])["clickHoldDeadline"].get<double>(), 2.7, 1e-9);
    EXPECT_TRUE(json::parse(run.lines[4])["clickHoldDeadline"].is_null());
    EXPECT_EQ(json::parse(run.lines[4])["busy"], false);
}

TEST(ReplayTool, BadContextFailsBeforeAnyOutput) {
    const std::string frames = scratchFile("one.jsonl", R"({"t": 0, "touches": []})"
                                                        "\n");
    const std::string cases[] = {
        R"({"widht": 100})",
        R"({"width": "100"})",
        R"({"height": null})",
        R"({"feel": 3})",
        R"({"activeSlots": ["edgeLeft", "edgeMiddle"]})",
        R"({"activeSlots": "edgeLeft"})",
        R"({"holdCorners": ["TopLeft"]})",
        R"({"flickEdges": ["left", 2]})",
        R"({"stepMM": {"side": 4}})",
        R"({"stepMM": {"left": "4"}})",
        R"({"stepMM": [4]})",
        R"({"blocked": "yes"})",
        R"([])",
        R"({"width": 100,)",
    };
    for (const std::string& text : cases) {
        const ToolRun run = replay({"--context", scratchFile("bad.context.json", text), frames});
        EXPECT_EQ(run.status, 2) << text;
        EXPECT_TRUE(run.lines.empty()) << text;
        EXPECT_NE(run.errors, "") << text;
    }
    const ToolRun missing = replay({"--context", (data / "no-such-context.json").string(), frames});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.errors.find("no-such-context.json"), std::string::npos);
}

TEST(ReplayTool, UsageErrorsExitWithStatusTwo) {
    const std::string frames = (data / "slide.jsonl").string();
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--context"}, {frames, frames}, {"--speed", "2", frames}, {(data / "no-such-frames.jsonl").string()},
    };
    for (const auto& args : cases) {
        const ToolRun run = replay(args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_TRUE(run.lines.empty());
        EXPECT_NE(run.errors, "");
    }
}

} // namespace
