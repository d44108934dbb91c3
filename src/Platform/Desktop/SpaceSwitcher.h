#pragma once

#include "Windows.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace ferlune {

class Desktops;

// Brings an application's desktop into view before the application is activated: how many desktops away its
// nearest window is, and the switch there. Main thread.
class SpaceSwitcher {
public:
    // Windows this narrow or narrower (toolbars, splash screens) do not count as the application's.
    static constexpr double minimumWidth = 100;
    // The wait before activating, per desktop stepped and once more for the switch to settle.
    static constexpr double waitPerStep = 0.12;
    static constexpr double settleWait = 0.35;

    // Whether a window is one of the application's.
    using Belongs = std::function<bool(Windows::Id)>;

    SpaceSwitcher(Windows& windows, Desktops& desktops);

    // Desktops from the current one to the nearest one holding a window that `belongs` (positive: later
    // desktops); 0 when one is on the current desktop, when none is found or when the desktops are unknown. On
    // equal distance the desktop of the window higher in the stacking order wins.
    int movesToReach(const Belongs& belongs);
    // The same for the windows of process `pid`.
    int movesToReach(std::int64_t pid);
    // Switches `steps` desktops away in one request and gives the seconds to wait before activating (0 for 0).
    double move(int steps);
    // The window to activate of those that `belongs`: the top-most application window on the current desktop,
    // else the top-most one anywhere.
    std::optional<Windows::Id> windowToActivate(const Belongs& belongs);
    std::optional<Windows::Id> windowToActivate(std::int64_t pid);

private:
    bool counts(Windows::Id window, const Belongs& belongs);
    Belongs ownedBy(std::int64_t pid);

    Windows& windows_;
    Desktops& desktops_;
};

} // namespace ferlune
