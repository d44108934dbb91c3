#pragma once

// Waiting for other processes (a window manager, a started program) with a deadline rather than a fixed sleep,
// finding the programs a test needs, and the children this test process left unwaited.

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

// Whether `program` can be run from the search path.
inline bool hasProgram(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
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

} // namespace ferlune
