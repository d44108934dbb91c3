#pragma once

#include "StepTrace.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace ferlune {
class AppDelegate;
class ClipWheelWidget;
class Coordinator;
class Executor;
class FileUserDefaults;
class LinuxDesktop;
class LoginItem;
class PermissionMonitor;
class SettingsStore;
} // namespace ferlune

namespace ferlune::bench {

// Gives the main thread what it has to paint while a user has the program's windows open: the settings window
// (its live trackpad drawing follows the frames), unless left out, and the clip wheel on screen with screenshots
// among its clips, its focus moving to the next card every few frames. The settings are kept in a folder of their
// own, removed at the end.
class BusyMain {
public:
    struct Parts {
        LinuxDesktop& desktop;
        Coordinator& coordinator;
        ClipWheelWidget& wheel;
        Executor& main;
        // Without it, the clip wheel animates alone, as while a user steps through clips with no window open.
        bool settingsWindow = true;
    };

    // How often the clip wheel's focus moves on.
    static constexpr int wheelStepMS = 50;
    static constexpr int screenshots = 6;

    explicit BusyMain(Parts parts);
    ~BusyMain();

    BusyMain(const BusyMain&) = delete;
    BusyMain& operator=(const BusyMain&) = delete;

    // Opens the window and shows the wheel; what could not be made, or none.
    std::optional<std::string> start();

    // How long each repaint of the wheel and of the settings window held the main thread, in milliseconds.
    std::vector<double> wheelPaints() const;
    std::vector<double> windowPaints() const;

private:
    struct State;

    Parts parts_;
    std::unique_ptr<State> state_;
};

} // namespace ferlune::bench
