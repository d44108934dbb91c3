#pragma once

// Applications the X11 tests start and stop: ferlune-test-window processes whose windows stand for a user's
// application's.

#include "Support/Processes.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace ferlune {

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
