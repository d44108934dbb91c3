#pragma once

#include "Platform/Desktop/DesktopShell.h"

#include <set>
#include <vector>

namespace ferlune {

// Records the shell commands and screen locks it is asked for; locks answer at once.
class SimDesktopShell final : public DesktopShell {
public:
    bool canRun(Command command) override { return !unavailable.contains(command); }
    bool run(Command command) override {
        if (!canRun(command)) {
            return false;
        }
        commands.push_back(command);
        return true;
    }
    void lockScreen(std::function<void(bool locked)> done) override {
        ++locks;
        done(canLock);
    }

    std::vector<Command> commands;
    std::set<Command> unavailable;
    int locks = 0;
    bool canLock = true;
};

} // namespace ferlune
