// The fire and shortcuts subcommands, run as a user or a script would, on the test command's X server and
// session bus.

#include "Platform/Desktop/Linux/TestApplications.h"
#include "Support/Processes.h"
#include "Support/RequireService.h"
#include "Support/ToolRun.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "Support/XProperty.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

namespace ferlune {
namespace {

namespace fs = std::filesystem;

std::optional<unsigned long> showingDesktop() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    const auto value = propertyItem(display, DefaultRootWindow(display),
                                    XInternAtom(display, "_NET_SHOWING_DESKTOP", False), XA_CARDINAL);
    XCloseDisplay(display);
    return value;
}

TEST(FireCommand, FileThatIsNoActionConfigurationExitsTwoNamingTheProblem) {
    const fs::path dir = testScratchDir();
    struct Case {
        const char* content;
        const char* problem;
    };
    const Case cases[] = {
        {"{\"kind\": ", "is not JSON"},
        {"[\"windowLeft\"]", "is not a JSON object"},
        {"{\"target\": \"file:///x.desktop\"}", "has no \"kind\""},
        {"{\"kind\": \"fly\"}", "unknown kind \"fly\""},
        {"{\"kind\": 3}", "unknown kind 3"},
    };
    for (const Case& c : cases) {
        const auto file = writeFileBytes(dir / "action.json", c.content);
        const ToolRun run = runTool({"fire", file.string()}, dir);
        EXPECT_EQ(run.status, 2) << c.content;
        EXPECT_NE(run.errors.find(c.problem), std::string::npos) << c.content << ": " << run.errors;
        EXPECT_TRUE(run.out.empty()) << c.content;
    }
    const ToolRun missing = runTool({"fire", (dir / "missing.json").string()}, dir);
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.errors.find("cannot read"), std::string::npos);
}

TEST(FireCommand, PrintsTheMessageItShowsAsOneJsonLine) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    const fs::path dir = testScratchDir();
    // A window manager without a desktop has no view of one application's windows.
    ::unsetenv("XDG_CURRENT_DESKTOP");
    const auto file = writeFileBytes(dir / "windows.json", R"({"kind": "appWindows", "inverted": false})");
    const ToolRun run = runTool({"fire", file.string()}, dir);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string>{
                             R"({"text":"Not available on this desktop","symbol":"macwindow.on.rectangle"})"}));
}

TEST(FireCommand, FullScreenWindowCannotBeMovedAndAMovedOneShowsNothing) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    const fs::path dir = testScratchDir();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // The active window may be one that is going away (an earlier test's): reading its properties then fails,
    // which Xlib's own handler would answer by ending the test and leaving its window behind for the next ones.
    struct IgnoreXErrors {
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ~IgnoreXErrors() { XSetErrorHandler(previous); }
    } ignoreXErrors;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    TestApplications apps;
    const pid_t pid = apps.start({"Epsilon"});
    Window window = 0;
    ASSERT_TRUE(eventually([&] {
        const auto front = propertyItem(display, DefaultRootWindow(display), active, XA_WINDOW);
        if (front && *front != 0 && propertyItem(display, static_cast<Window>(*front), pidAtom, XA_CARDINAL) == pid) {
            window = static_cast<Window>(*front);
        }
        return window != 0;
    })) << "the new window comes to the front";

    const auto left = writeFileBytes(dir / "left.json", R"({"kind": "windowLeft"})");
    ToolRun run = runTool({"fire", left.string()}, dir);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string>{"null"})) << "a move shows nothing";

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 2;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XFlush(display);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    ASSERT_TRUE(eventually([&] { return propertyItem(display, window, state, XA_ATOM).has_value(); }));
    run = runTool({"fire", left.string()}, dir);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{R"({"text":"This window cannot be moved","symbol":"macwindow.badge.plus"})"}));
    XCloseDisplay(display);
}

// The tool's output read through a pipe, as a script's $(…) reads it: to its end.
std::string outputThroughPipe(const std::string& action) {
    const std::string command = shellQuoted(FERLUNE_TOOL) + " fire " + shellQuoted(action) + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string out;
    char buffer[256];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) {
        out.append(buffer, got);
    }
    ::pclose(pipe);
    return out;
}

// An application the command starts keeps running on its own: the tool's output ends with the tool, not with the
// application. An entry whose program is missing says so.
TEST(FireCommand, OpenApplicationLeavesTheToolsOutputAndSaysWhenItCannotStart) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    const fs::path dir = testScratchDir();
    const fs::path pidFile = dir / "started.pid";
    fs::remove(pidFile);
    const auto script = writeFileBytes(dir / "long-running.sh",
                                       "#!/bin/sh\necho $$ >" + shellQuoted(pidFile.string()) + "\nexec sleep 20\n");
    fs::permissions(script, fs::perms::owner_all);
    const auto entry =
        writeFileBytes(dir / "ferlune-test-long-running.desktop",
                       "[Desktop Entry]\nType=Application\nName=Long Running\nExec=" + script.string() + "\n");
    const auto action =
        writeFileBytes(dir / "open.json", R"({"kind": "openApp", "target": "file://)" + entry.string() + R"("})");
    EXPECT_EQ(outputThroughPipe(action.string()), "null\n");
    ASSERT_TRUE(eventually([&] { return !readFileBytes(pidFile).empty(); })) << "the application started";
    const pid_t started = static_cast<pid_t>(std::stol(readFileBytes(pidFile)));
    EXPECT_EQ(::kill(started, 0), 0) << "the output ended while the application still runs";
    ::kill(started, SIGTERM);

    const auto missing = writeFileBytes(
        dir / "ferlune-test-missing.desktop",
        "[Desktop Entry]\nType=Application\nName=Missing\nExec=" + (dir / "no-such-program").string() + "\n");
    const auto broken =
        writeFileBytes(dir / "missing.json", R"({"kind": "openApp", "target": "file://)" + missing.string() + R"("})");
    const ToolRun run = runTool({"fire", broken.string()}, dir);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{R"({"text":"Could not start the application","symbol":"app.dashed"})"}));
}

TEST(FireCommand, ShowDesktopTogglesAndShowsNothing) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    const fs::path dir = testScratchDir();
    const auto file = writeFileBytes(dir / "desktop.json", R"({"kind": "showDesktop"})");
    const auto before = showingDesktop();
    ASSERT_TRUE(before);
    for (int i = 0; i < 2; ++i) {
        const ToolRun run = runTool({"fire", file.string()}, dir);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.lines, (std::vector<std::string>{"null"}));
        const unsigned long expected = (*before != 0) == (i == 1) ? 1 : 0;
        EXPECT_TRUE(eventually([&] { return showingDesktop() == expected; })) << "after toggle " << i + 1;
    }
}

TEST(FireCommand, LockScreenReachesTheSessionsScreenSaver) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr, "Session bus");
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    const fs::path dir = testScratchDir();
    const fs::path marker = dir / "locked";
    fs::remove(marker);

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = FERLUNE_TEST_SCREENSAVER;
    std::string markerPath = marker.string();
    char* argv[] = {program.data(), markerPath.data(), nullptr};
    pid_t standIn = 0;
    ASSERT_EQ(::posix_spawn(&standIn, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char ready[16] = {};
    const ssize_t got = ::read(out[0], ready, sizeof ready - 1);
    ::close(out[0]);
    ASSERT_GT(got, 0) << "the stand-in owns the screensaver's name";

    const auto file = writeFileBytes(dir / "lock.json", R"({"kind": "lockScreen"})");
    const ToolRun run = runTool({"fire", file.string()}, dir);
    ::kill(standIn, SIGTERM);
    ::waitpid(standIn, nullptr, 0);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string>{"null"}));
    EXPECT_EQ(readFileBytes(marker), "locked\n");
}

TEST(ShortcutsCommand, PrintsTheCatalogOneNameALine) {
    const fs::path dir = testScratchDir();
    const fs::path folder = dir / "config/Ferlune/shortcuts";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* name : {"zip it", "Back up; now", ".hidden"}) {
        writeFileBytes(folder / name, "#!/bin/sh\n");
        ::chmod((folder / name).c_str(), 0755);
    }
    writeFileBytes(folder / "notes", "not a program\n");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    const ToolRun run = runTool({"shortcuts"}, dir);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string>{"Back up; now", "zip it"}));
}

} // namespace
} // namespace ferlune
