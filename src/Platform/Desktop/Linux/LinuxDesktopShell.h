#pragma once

#include "DesktopShellTable.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Desktop/DesktopShell.h"

#include <cstdint>
#include <string>

namespace ferlune {

class KeyboardOutput;

// The desktop's own views through its default shortcuts or programs (DesktopShellTable), and locking through
// logind or the session's screensaver service, on a thread of its own: a service that does not answer must not
// stall the interface.
class LinuxDesktopShell final : public DesktopShell {
public:
    // How long each way of locking may take, answers and the locker taking the screen included (seconds).
    static constexpr double defaultLockWait = 1.0;

    // `currentDesktop`: the value of $XDG_CURRENT_DESKTOP.
    LinuxDesktopShell(KeyboardOutput& keyboard, const std::string& currentDesktop, std::int64_t ownPid,
                      double lockWait = defaultLockWait);

    bool canRun(Command command) override;
    bool run(Command command) override;
    void lockScreen(std::function<void(bool locked)> done) override;

    DesktopShellTable::Desktop desktop() const { return desktop_; }

private:
    // Each asks, then waits until the locker says the screen is locked; false when it did not within the wait.
    bool lockThroughLogind() const;
    bool lockThroughScreenSaver() const;

    KeyboardOutput& keyboard_;
    DesktopShellTable::Desktop desktop_;
    std::int64_t ownPid_;
    double lockWait_;
    // Declared last: its destructor finishes a lock under way while the fields above still exist.
    SerialQueue lockQueue_{"screen lock"};
};

} // namespace ferlune
