#pragma once

// Applications the X11 tests start and stop: ferlune-test-window processes whose windows stand for a user's
// application's, and the waits for the window manager to catch up (polled with a deadline, never a fixed sleep).

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ferlune {

// Keeps asking `done` until it answers true or `seconds` pass.
inline bool eventually(const std::function<bool()>& done, double seconds = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The children of this process that have exited and were never waited for.
inline std::vector<pid_t> zombieChildren() {
    std::vector<pid_t> zombies;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return zombies;
    }
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) {
            continue;
        }
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        std::getline(in, stat);
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 4 > stat.size()) {
            continue;
        }
        char state = stat[close + 2];
        const pid_t parent = static_cast<pid_t>(std::atoi(stat.c_str() + close + 4));
        if (state == 'Z' && parent == ::getpid()) {
            zombies.push_back(pid);
        }
    }
    ::closedir(proc);
    return zombies;
}

// Test applications started by one test, killed and waited for when it ends.
class TestApplications {
public:
    ~TestApplications() {
        for (const pid_t pid : children_) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        for (const pid_t pid : others_) {
            ::kill(pid, SIGTERM);
        }
    }

    // Starts ferlune-test-window with one window per title ("Title" or "Title@desktop").
    pid_t start(const std::vector<std::string>& titles) {
        std::vector<std::string> words{FERLUNE_TEST_WINDOW};
        words.insert(words.end(), titles.begin(), titles.end());
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "could not start " << argv[0];
            return 0;
        }
        children_.push_back(pid);
        return pid;
    }

    // A process started by someone else (a launcher) that the test ends too.
    void adopt(pid_t pid) { others_.push_back(pid); }

private:
    std::vector<pid_t> children_;
    std::vector<pid_t> others_;
};

} // namespace ferlune
