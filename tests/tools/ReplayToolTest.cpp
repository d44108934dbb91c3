// Runs the built ferlune-tool on fixture files, as a user or a script would.
#include "Support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ferlune::readFileBytes;
using ferlune::testScratchDir;
using ferlune::ToolRun;
using nlohmann::json;

const fs::path data = fs::path(FERLUNE_TEST_DATA) / "replay";

ToolRun replay(std::vector<std::string> args) {
    args.insert(args.begin(), "replay");
    return ferlune::runTool(args, testScratchDir());
}

// A file in the temporary directory holding `text`.
std::string scratchFile(const std::string& name, const std::string& text) {
    return ferlune::writeFileBytes(testScratchDir() / name, text).string();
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
    std::istringstream expected(readFileBytes(expectedFile));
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

// Only the faults the interface names stop a run: a missing or wrongly typed contact size counts as 0, a
// frame's `blocked` that is not a boolean leaves the context's value, members nobody reads are ignored on resets
// as on frames, and an id written as a whole float is that id.
TEST(ReplayTool, LinesWithMoreOrLooserMembersAreStillReplayed) {
    const ToolRun run =
        replay({"--context", (data / "lenient.context.json").string(), (data / "lenient.jsonl").string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    expectOutput(run, data / "lenient.expected.jsonl");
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
        {"reset without flag", R"({"reset": {}})"},
        {"reset flag as text", R"({"reset": {"fingersLifted": "true"}})"},
        {"reset as boolean", R"({"reset": true})"},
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
        R"({"width": 1e300})",
        R"({"height": -75})",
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

TEST(ReplayTool, ADeeplyNestedValueIsNamedByItsType) {
    const std::string frames = scratchFile("one.jsonl", R"({"t": 0, "touches": []})"
                                                        "\n");
    const std::size_t depth = 200000;
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    const ToolRun run =
        replay({"--context", scratchFile("deep.context.json", R"({"activeSlots": [)" + nested + "]}"), frames});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("holds an array, which names no slot"), std::string::npos) << run.errors.substr(0, 200);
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
