#pragma once

#include <cstdint>

namespace ferlune {

// The desktop's own views that commands open, and locking the session. Each desktop reaches them its own way;
// what it lacks does nothing. Main thread.
class DesktopShell {
public:
    enum class Command : std::uint8_t {
        // Every window of the current desktop at a glance.
        overview,
        // The windows of the front application.
        applicationWindows,
        // The application launcher or menu.
        launcher,
        search,
        screenshot,
    };

    virtual ~DesktopShell() = default;

    virtual void run(Command command) = 0;
    // Locks the screen now. False when no service of the session could be asked to.
    virtual bool lockScreen() = 0;
};

} // namespace ferlune
