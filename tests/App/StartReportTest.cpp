// Starts the built program with services missing and reads what it says.
#include "Support/RequireService.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool stopped = false;
    while (true) {
        if (!stopped && (text.find(until) != std::string::npos || std::chrono::steady_clock::now() > deadline)) {
            ::kill(pid, SIGTERM);
            stopped = true;
        }
        pollfd fd{out[0], POLLIN, 0};
        ::poll(&fd, 1, 100);
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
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

TEST(StartReport, SaysOnceWhichServicesItCouldNotReachAndWhatWillNotWork) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 && text.rfind("PULSE_SERVER=", 0) != 0 &&
            text.rfind("XDG_CONFIG_HOME=", 0) != 0) {
            environment.push_back(text);
        }
    }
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
    EXPECT_EQ(said.find("Ferlune could not reach:", report + 1), std::string::npos) << "said once: " << said;
    EXPECT_NE(said.find("the session bus: media players"), std::string::npos) << said;
    EXPECT_NE(said.find("the sound server: volume steps"), std::string::npos) << said;
    EXPECT_EQ(said.find("XTest extension"), std::string::npos) << "the test's X server has it: " << said;
}

} // namespace
} // namespace ferlune
