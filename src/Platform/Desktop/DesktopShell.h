#pragma once

#include <cstdint>
#include <functional>

namespace ferlune {

// The desktop's own views that commands open, and locking the session. Each desktop reaches them its own way;
// some have no way to a view at all. Main thread.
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

    // Whether the current desktop has a way to the command: a shortcut it binds by default, or its program
    // installed. The action chooser greys out what it cannot do.
    virtual bool canRun(Command command) = 0;
    // False when the desktop has no way to it, and nothing was done.
    virtual bool run(Command command) = 0;
    // Locks the screen without blocking the caller. `done` is called once, on any thread, with whether a locker
    // was seen to take the screen.
    virtual void lockScreen(std::function<void(bool locked)> done) = 0;
};

} // namespace ferlune
