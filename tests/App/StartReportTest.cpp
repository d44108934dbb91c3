// Starts the built program with services missing and reads what it says.
#include "Support/Pactl.h"
#include "Support/RequireService.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Declared here for environmentWithout, which copies the test's own environment from it.
extern char** environ;

namespace ferlune {
namespace {

// The program's output up to `until` (or 10 s), then it is asked to quit with SIGTERM.
std::string startAndStop(const std::vector<std::string>& environment, const std::string& until) {
    int out[2];
    if (::pipe(out) != 0) {
        return "";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output and errors share one pipe, so the returned text keeps their order as the program
    // wrote them.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        // The pointers point into `environment`'s strings, so that vector must stay alive and
        // unchanged until posix_spawn has returned; the null pushed next ends the list as
        // posix_spawn requires.
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    // A writable copy, because argv takes non-const char*; posix_spawn does not search PATH, so
    // this must be a path to the program.
    char program[] = FERLUNE_PROGRAM;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return "";
    }
    std::string text;
    // A steady clock, so a change of the wall clock neither shortens nor stretches the 10 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool stopped = false;
    while (true) {
        // SIGTERM is sent only once, the first time `until` appears or the deadline passes; the
        // loop then keeps reading so the program's last words are kept.
        if (!stopped && (text.find(until) != std::string::npos || std::chrono::steady_clock::now() > deadline)) {
            ::kill(pid, SIGTERM);
            stopped = true;
        }
        pollfd fd{out[0], POLLIN, 0};
        ::poll(&fd, 1, 100);
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // 0 means end of file: every copy of the write end is closed, so the program has exited or
        // closed its output. A negative result is ignored and the loop goes round again.
        if (n == 0) {
            break;
        }
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

// The environment of the test without the named variables.
std::vector<std::string> environmentWithout(const std::vector<std::string>& names) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool dropped = false;
        for (const std::string& name : names) {
            // A prefix test with "=" attached: dropping PULSE_SERVER drops "PULSE_SERVER=x" but
            // keeps "PULSE_SERVER_X=y".
            dropped = dropped || text.rfind(name + "=", 0) == 0;
        }
        if (!dropped) {
            environment.push_back(text);
        }
    }
    return environment;
}

TEST(StartReport, SaysOnceWhichServicesItCouldNotReachAndWhatWillNotWork) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    // The variables are removed before being appended again, so each appears only once in the
    // child's environment.
    std::vector<std::string> environment =
        environmentWithout({"DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "XDG_CONFIG_HOME"});
    // No session bus and no sound server; the settings go to a folder of the test's own.
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/ferlune-no-bus");
    environment.push_back("PULSE_SERVER=unix:/nonexistent/ferlune-no-sound");
    const std::filesystem::path config = std::filesystem::path(::testing::TempDir()) / "ferlune-start-report";
    std::filesystem::create_directories(config);
    environment.push_back("XDG_CONFIG_HOME=" + config.string());

    const std::string said = startAndStop(environment, "Ferlune is running");
    ASSERT_NE(said.find("Ferlune is running"), std::string::npos) << said;
    const auto report = said.find("Ferlune could not reach:");
    ASSERT_NE(report, std::string::npos) << said;
    // Searching again from just past the first match finds a second report if there is one.
    EXPECT_EQ(said.find("Ferlune could not reach:", report + 1), std::string::npos) << "said once: " << said;
    EXPECT_NE(said.find("the session bus: media players"), std::string::npos) << said;
    EXPECT_NE(said.find("the sound server: volume steps"), std::string::npos) << said;
    // The test's X server has XTest, so the report must not name it.
    EXPECT_EQ(said.find("XTest extension"), std::string::npos) << "the test's X server has it: " << said;
}

TEST(StartReport, ASoundServerWithoutOutputsIsReachedAndSaidToHaveNone) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    FERLUNE_REQUIRE_SERVICE(pactl::serverRunning(), "A sound server (PULSE_SERVER)");
    // If listing fails, "x" stands in for its output and is not empty, so the test is skipped; it
    // runs only when listing succeeds and prints nothing.
    if (!pactl::run("list short sinks").value_or("x").empty()) {
        GTEST_SKIP() << "the server holds outputs of its own";
    }
    std::vector<std::string> environment = environmentWithout({"XDG_CONFIG_HOME"});
    const std::filesystem::path config = std::filesystem::path(::testing::TempDir()) / "ferlune-start-no-output";
    std::filesystem::create_directories(config);
    environment.push_back("XDG_CONFIG_HOME=" + config.string());

    const std::string said = startAndStop(environment, "Ferlune is running");
    ASSERT_NE(said.find("Ferlune is running"), std::string::npos) << said;
    // find is case-sensitive, so the capitalised "The sound server has no audio output" does not
    // match here; any match would come from the list of services that could not be reached.
    EXPECT_EQ(said.find("the sound server"), std::string::npos) << "it was reached: " << said;
    EXPECT_NE(said.find("The sound server has no audio output"), std::string::npos) << said;
}

TEST(StartReport, AfterACrashTheButtonsLeftHeldAreReleased) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "ferlune-crashed-run";
    // Leftovers of an earlier run are removed first, so only this test's marker is there.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "runtime" / "org.ferlune.Ferlune");
    ::chmod((folder / "runtime").c_str(), 0700);
    ::chmod((folder / "runtime" / "org.ferlune.Ferlune").c_str(), 0700);
    // The marker of a run that never quit, and the left button it pressed through XTest before it died.
    std::ofstream(folder / "runtime" / "org.ferlune.Ferlune" / "running") << "1\n";
    Display* crashed = XOpenDisplay(nullptr);
    ASSERT_NE(crashed, nullptr);
    // A press of button 1 with no release, which the program started next must undo.
    XTestFakeButtonEvent(crashed, 1, True, CurrentTime);
    XCloseDisplay(crashed);

    std::vector<std::string> environment = environmentWithout({"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"});
    environment.push_back("XDG_RUNTIME_DIR=" + (folder / "runtime").string());
    environment.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
    const std::string said = startAndStop(environment, "Ferlune is running");
    EXPECT_NE(said.find("released 1 button or key it left held"), std::string::npos) << said;

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window root = 0;
    Window child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask);
    XCloseDisplay(display);
    // XQueryPointer reported the held buttons in `mask`; button 1 must be up after the program's
    // start.
    EXPECT_EQ(mask & Button1Mask, 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / "runtime" / "ferlune" / "running")) << "a clean quit removes it";
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace ferlune
