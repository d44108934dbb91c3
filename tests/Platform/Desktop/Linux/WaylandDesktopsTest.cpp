#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Desktop/Linux/CompositorFrontApplication.h"
#include "Platform/Desktop/Linux/DesktopEntries.h"
#include "Platform/Desktop/Linux/KWinDesktop.h"
#include "Platform/Desktop/Linux/KWinScripting.h"
#include "Platform/Desktop/Linux/SwayCompositor.h"
#include "Platform/Desktop/WindowMover.h"
#include "Support/RequireService.h"
#include "Support/TestCoreApplication.h"
#include "Support/ToolRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

extern char** environ;

namespace ferlune {
namespace {

namespace fs = std::filesystem;

// The longest a compositor may take to start, and an answer of one to come.
constexpr int startSeconds = 25;
constexpr int answerMilliseconds = 8000;

pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv = {}) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!extraEnv.contains(entry.substr(0, entry.find('=')))) {
            envStrings.push_back(entry);
        }
    }
    for (const auto& [name, value] : extraEnv) {
        envStrings.push_back(name + "=" + value);
    }
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    for (auto& entry : envStrings) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env.data()) == 0 ? pid : -1;
}

void stop(pid_t& pid) {
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

// Spins Qt's event loop until `done` holds or the time is up.
template <typename Condition> bool spinUntil(Condition done, int milliseconds = answerMilliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One compositor for the whole suite, started by its script of the test command and stopped after the last test.
struct Compositor {
    pid_t pid = -1;
    fs::path folder;
    std::map<std::string, std::string> env;

    bool start(const std::string& script) {
        folder = fs::temp_directory_path() / ("ferlune-" + script + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        pid = spawn({std::string(FERLUNE_SOURCE_DIR) + "/scripts/wayland/" + script + ".sh", folder.string()});
        if (pid <= 0) {
            return false;
        }
        const auto envFile = folder / "env";
        for (int i = 0; i < startSeconds * 10 && !fs::exists(envFile); ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::ifstream in(envFile);
        for (std::string line; std::getline(in, line);) {
            if (const auto equals = line.find('='); equals != std::string::npos) {
                env[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        return env.contains("WAYLAND_DISPLAY");
    }
    void end() {
        stop(pid);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // A Wayland client's window on this compositor (weston's terminal names its desktop entry by its app id).
    pid_t openWindow() const {
        return spawn({"weston-terminal"},
                     {{"XDG_RUNTIME_DIR", folder.string()}, {"WAYLAND_DISPLAY", env.at("WAYLAND_DISPLAY")}});
    }
};

// `ferlune-tool fire` of one action kind in the compositor's session, as the program runs there; what it printed.
std::string fireIn(const Compositor& compositor, const std::string& desktop, const std::string& kind) {
    const fs::path dir = testScratchDir();
    writeFileBytes(dir / "action.json", R"({"kind": ")" + kind + "\"}");
    std::string command = "env XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=" + desktop +
                          " XDG_RUNTIME_DIR=" + shellQuoted(compositor.folder.string());
    for (const auto& [name, value] : compositor.env) {
        command += " " + name + "=" + shellQuoted(value);
    }
    command += " " + shellQuoted(FERLUNE_TOOL) + " fire " + shellQuoted((dir / "action.json").string()) + " >" +
               shellQuoted((dir / "out").string()) + " 2>" + shellQuoted((dir / "err").string());
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFileBytes(dir / "err");
    return readFileBytes(dir / "out");
}

class WaylandDesktopTest : public ::testing::Test {
protected:
    void SetUp() override { ensureTestCoreApplication(); }
    void TearDown() override { stop(window); }
    SerialQueue entriesQueue{"ferlune-entries"};
    MainQueue main;
    pid_t window = -1;
};

class SwayTest : public WaylandDesktopTest {
protected:
    static void SetUpTestSuite() { started = sway.start("sway"); }
    static void TearDownTestSuite() { sway.end(); }
    static inline Compositor sway;
    static inline bool started = false;
};

TEST_F(SwayTest, TellsTheApplicationInFrontAndTheWorkspaces) {
    FERLUNE_REQUIRE_SERVICE(started, "sway (headless)");
    DesktopEntries entries(entriesQueue, main);
    CompositorFrontApplication front(entries);
    auto compositor = SwayCompositor::connect(sway.env.at("SWAYSOCK"), front);
    ASSERT_NE(compositor, nullptr);
    ASSERT_TRUE(spinUntil([&] { return compositor->count() > 0; })) << "sway told no workspace";
    EXPECT_EQ(compositor->current(), 0);
    EXPECT_EQ(front.current(), std::nullopt) << "an empty workspace has no application in front";

    std::vector<std::optional<RunningApp>> told;
    const auto subscription = front.subscribe([&](const std::optional<RunningApp>& app) { told.push_back(app); });
    window = sway.openWindow();
    ASSERT_GT(window, 0);
    ASSERT_TRUE(spinUntil([&] { return front.current().has_value(); })) << "no focus change was told";
    EXPECT_EQ(front.current()->pid, window);
    EXPECT_EQ(told.size(), 1U);

    // The window goes: the focus falls back on the empty workspace.
    stop(window);
    EXPECT_TRUE(spinUntil([&] { return !front.current().has_value(); }));
}

// What KWin says now of the frame of process `pid`'s window and of the first screen's room for windows, read as the
// window commands read them: off the main thread, waiting for KWin.
std::pair<std::optional<Rect>, Rect> placeOf(KWinDesktop& desktop, pid_t pid) {
    std::optional<Rect> frame;
    Rect visible;
    std::thread reader([&] {
        Windows& view = desktop.waiting();
        for (const auto id : view.list()) {
            if (view.ownerPid(id) == pid) {
                frame = view.frame(id);
            }
        }
        const auto screens = view.screens();
        if (!screens.empty()) {
            visible = screens.front().visible;
        }
    });
    reader.join();
    return {frame, visible};
}

class KWinTest : public WaylandDesktopTest {
protected:
    static void SetUpTestSuite() {
        started = kwin.start("kwin");
        if (started) {
            // KWin runs with a bus of its own; this process's first use of the session bus is here.
            ::setenv("DBUS_SESSION_BUS_ADDRESS", kwin.env.at("DBUS_SESSION_BUS_ADDRESS").c_str(), 1);
        }
    }
    static void TearDownTestSuite() { kwin.end(); }
    static inline Compositor kwin;
    static inline bool started = false;
};

TEST_F(KWinTest, TellsTheApplicationInFrontAndMovesItsWindowToTheLeftHalf) {
    FERLUNE_REQUIRE_SERVICE(started, "kwin_wayland (virtual)");
    DesktopEntries entries(entriesQueue, main);
    CompositorFrontApplication front(entries);
    auto scripting = KWinScripting::create();
    ASSERT_NE(scripting, nullptr) << "KWin's script loader is not on the bus";
    KWinDesktop desktop(std::move(scripting), front, main);
    ASSERT_TRUE(spinUntil([&] { return desktop.count() > 0; })) << "the watcher told no desktops";
    EXPECT_EQ(desktop.current(), 0);

    window = kwin.openWindow();
    ASSERT_GT(window, 0);
    ASSERT_TRUE(spinUntil([&] { return front.current().has_value(); })) << "no focus change was told";
    EXPECT_EQ(front.current()->pid, window);

    // The move waits for KWin, as on the window commands' queue: never on the main thread.
    std::optional<WindowMover::Result> result;
    std::thread mover([&] {
        WindowMover windows(desktop.waiting(), ::getpid());
        result = windows.apply(WindowLayout::Placement::leftHalf, std::nullopt);
    });
    mover.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, WindowMover::Result::moved);

    // What KWin says of the window now, read afresh.
    const auto [frame, visible] = placeOf(desktop, window);
    ASSERT_TRUE(frame.has_value());
    EXPECT_NEAR(frame->x, visible.x, 1);
    EXPECT_NEAR(frame->y, visible.y, 1);
    // The terminal rounds its size down to whole character cells.
    EXPECT_NEAR(frame->width, visible.width / 2, 20);
    EXPECT_NEAR(frame->height, visible.height, 30);
}

// The whole program's way, as a corner's double tap takes it: the runner moves the window in front through KWin.
TEST_F(KWinTest, TheWindowCommandsRunThroughTheProgram) {
    FERLUNE_REQUIRE_SERVICE(started, "kwin_wayland (virtual)");
    window = kwin.openWindow();
    ASSERT_GT(window, 0);
    DesktopEntries entries(entriesQueue, main);
    CompositorFrontApplication front(entries);
    auto scripting = KWinScripting::create();
    ASSERT_NE(scripting, nullptr);
    KWinDesktop desktop(std::move(scripting), front, main);
    ASSERT_TRUE(spinUntil([&] { return front.current() && front.current()->pid == window; }));

    EXPECT_EQ(fireIn(kwin, "KDE", "windowRight"), "null\n");
    const auto [frame, visible] = placeOf(desktop, window);
    ASSERT_TRUE(frame.has_value());
    EXPECT_NEAR(frame->x, visible.x + visible.width / 2, 1) << "the window is on the right half";
}

class WestonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { started = weston.start("weston"); }
    static void TearDownTestSuite() { weston.end(); }
    static inline Compositor weston;
    static inline bool started = false;
};

// weston lets no client see or move another's windows: the window commands say so, through the whole program.
TEST_F(WestonTest, WindowCommandsAreNotAvailable) {
    FERLUNE_REQUIRE_SERVICE(started, "weston (headless)");
    for (const char* kind : {"windowLeft", "showDesktop"}) {
        SCOPED_TRACE(kind);
        const std::string said = fireIn(weston, "weston", kind);
        EXPECT_NE(said.find("Not available on this desktop"), std::string::npos) << said;
    }
}

} // namespace
} // namespace ferlune
