#pragma once

#include "DesktopShellTable.h"
#include "Platform/Desktop/DesktopShell.h"

#include <cstdint>
#include <string>

namespace ferlune {

class KeyboardOutput;

// The desktop's own views through its default shortcuts or programs (DesktopShellTable), and locking through
// logind or the session's screensaver service.
class LinuxDesktopShell final : public DesktopShell {
public:
    // How long a lock request waits for its answer on the bus (milliseconds).
    static constexpr int busTimeout = 1000;

    // `currentDesktop`: the value of $XDG_CURRENT_DESKTOP.
    LinuxDesktopShell(KeyboardOutput& keyboard, const std::string& currentDesktop, std::int64_t ownPid);

    void run(Command command) override;
    bool lockScreen() override;

    DesktopShellTable::Desktop desktop() const { return desktop_; }

private:
    bool lockThroughLogind();
    bool lockThroughScreenSaver();

    KeyboardOutput& keyboard_;
    DesktopShellTable::Desktop desktop_;
    std::int64_t ownPid_;
};

} // namespace ferlune
