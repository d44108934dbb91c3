#pragma once

#include "Platform/Desktop/DesktopShell.h"

#include <vector>

namespace ferlune {

// Records the shell commands and screen locks it is asked for.
class SimDesktopShell final : public DesktopShell {
public:
    void run(Command command) override { commands.push_back(command); }
    bool lockScreen() override {
        ++locks;
        return canLock;
    }

    std::vector<Command> commands;
    int locks = 0;
    bool canLock = true;
};

} // namespace ferlune
