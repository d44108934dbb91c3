#include "Platform/Desktop/Linux/KWinDesktop.h"
#include "Platform/Desktop/Linux/KWinScripting.h"
#include "Platform/Desktop/Linux/SwayCompositor.h"
#include "Platform/Desktop/Linux/SwayIpc.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace ferlune {
namespace {

TEST(SwayIpcTest, FramesComeOffTheStreamWholeAndInOrder) {
    std::string stream = SwayIpc::encode(4, R"({"a":1})") + SwayIpc::encode(0x80000003u, "[]");
    const std::string whole = stream;
    bool broken = false;
    // Byte by byte: nothing until a frame is whole.
    std::string buffer;
    std::vector<SwayIpc::Frame> frames;
    for (const char c : whole) {
        buffer += c;
        while (auto frame = SwayIpc::takeFrame(buffer, broken)) {
            frames.push_back(*frame);
        }
        ASSERT_FALSE(broken);
    }
    EXPECT_EQ(frames, (std::vector<SwayIpc::Frame>{{4, R"({"a":1})"}, {0x80000003u, "[]"}}));
    EXPECT_TRUE(buffer.empty());

    for (const char* bad : {"i3-ipX", "hello world, not sway"}) {
        std::string garbage = bad;
        broken = false;
        EXPECT_EQ(SwayIpc::takeFrame(garbage, broken), std::nullopt);
        EXPECT_TRUE(broken) << bad;
    }
    // A length past the limit is a broken stream, not a wait for 4 GB.
    std::string huge = SwayIpc::encode(0, "");
    const std::uint32_t length = SwayIpc::maxPayload + 1;
    std::memcpy(huge.data() + SwayIpc::magic.size(), &length, sizeof(length));
    broken = false;
    EXPECT_EQ(SwayIpc::takeFrame(huge, broken), std::nullopt);
    EXPECT_TRUE(broken);
}

TEST(SwayCompositorTest, FindsTheFocusedWindowAndTheFocusedOutputsWorkspaces) {
    const auto tree = nlohmann::json::parse(R"({
        "type": "root", "focused": false, "nodes": [{
            "type": "output", "name": "HEADLESS-1", "focused": false, "nodes": [{
                "type": "workspace", "name": "1", "focused": false, "nodes": [
                    {"type": "con", "focused": false, "pid": 10, "app_id": "org.gnome.Nautilus"}
                ],
                "floating_nodes": [
                    {"type": "floating_con", "focused": true, "pid": 42, "app_id": null,
                     "window_properties": {"class": "XTerm", "instance": "xterm"}}
                ]
            }]
        }]})");
    const auto window = SwayCompositor::focusedWindow(tree);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(*window,
              (CompositorFrontApplication::Window{.appID = "", .wmClass = "XTerm", .instance = "xterm", .pid = 42}));
    // The focus on an empty workspace is no window.
    const auto empty = nlohmann::json::parse(R"({"nodes": [{"type": "workspace", "focused": true, "nodes": []}]})");
    EXPECT_EQ(SwayCompositor::focusedWindow(empty), std::nullopt);
    EXPECT_EQ(SwayCompositor::focusedWindow(nlohmann::json("not a tree")), std::nullopt);

    const auto workspaces = nlohmann::json::parse(R"([
        {"name": "1", "output": "A", "focused": false},
        {"name": "web", "output": "B", "focused": false},
        {"name": "3", "output": "A", "focused": true},
        {"name": "4", "output": "B", "focused": "yes"}
    ])");
    EXPECT_EQ(SwayCompositor::workspacesOf(workspaces), (SwayCompositor::Workspaces{{"1", "3"}, 1}));
    EXPECT_EQ(SwayCompositor::workspacesOf(nlohmann::json::object()), SwayCompositor::Workspaces{});
}

TEST(KWinDesktopTest, ReadsWhatTheScriptsSayAndRefusesWhatTheyCannotHaveSaid) {
    const auto report = KWinDesktop::parseReport(
        R"({"front": {"appID": "org.kde.konsole", "wmClass": "", "instance": "", "pid": 812}, "current": 1, "count": 4})");
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->front, (CompositorFrontApplication::Window{
                                 .appID = "org.kde.konsole", .wmClass = "", .instance = "", .pid = 812}));
    EXPECT_EQ(report->current, 1);
    EXPECT_EQ(report->count, 4);

    const auto none = KWinDesktop::parseReport(R"({"front": null, "current": 7, "count": 2})");
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->front, std::nullopt);
    EXPECT_EQ(none->current, std::nullopt) << "a desktop past the count";
    EXPECT_EQ(KWinDesktop::parseReport("error: ReferenceError"), std::nullopt);

    const auto shot = KWinDesktop::parseSnapshot(R"({
        "active": "{a}",
        "windows": [
            {"id": "{a}", "pid": 5, "normal": true, "desktop": 0, "frame": [0, 0, 640, 400],
             "fullScreen": false, "hidden": false, "maximized": false},
            {"id": "{b}", "pid": 6, "normal": true, "desktop": -1, "frame": [1, 2]},
            {"id": "", "frame": [0, 0, 1, 1]}
        ],
        "screens": [{"frame": [0, 0, 1280, 800], "visible": [0, 0, 1280, 770]}],
        "showing": false})");
    ASSERT_TRUE(shot.has_value());
    EXPECT_EQ(shot->active, "{a}");
    ASSERT_EQ(shot->windows.size(), 1U) << "windows without a whole frame or an id are left out";
    EXPECT_EQ(shot->windows[0].frame, (Rect{0, 0, 640, 400}));
    EXPECT_EQ(shot->windows[0].desktop, 0);
    EXPECT_EQ(shot->screens, (std::vector<Windows::Screen>{{{0, 0, 1280, 800}, {0, 0, 1280, 770}}}));
    EXPECT_EQ(shot->showingDesktop, false);
}

TEST(KWinScriptingTest, TheScriptNamesItsCallerAndTokenAsStringLiterals) {
    const std::string text = KWinScripting::scriptText(":1.42", "7\"); evil(\"", "ferlune.done(1);");
    EXPECT_NE(
        text.find(
            R"(callDBus(":1.42", "/org/ferlune/KWinScript", "org.ferlune.KWinScript", "done", "7\"); evil(\"", String(text)))"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("ferlune.done(1);"), std::string::npos);
}

} // namespace
} // namespace ferlune
