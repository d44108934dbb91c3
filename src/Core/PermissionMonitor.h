#pragma once

#include "AccessGaps.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Session/PlatformCapabilities.h"
#include "Platform/Touch/InputDeviceMonitor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ferlune {

// Watches whether Ferlune may work: an X11 session that takes XTest and XInput 2 or a Wayland session, and every
// trackpad's event node readable by this user (the `input` group). In a Wayland session it also says what the
// session lacks, none of which turns the edges off. The X11 facilities are fixed for the session and the user's groups
// for the process, so only the nodes can change: when a monitor announces their changes, each burst of them is followed
// by one check a period later (udev creates a node and then gives it its permissions); without one, the permission is
// polled once a period. Main thread only.
class PermissionMonitor {
public:
    static constexpr double pollInterval = 1.0;

    // `findGaps` is asked at creation and at every check. `changes`, when given, must outlive the monitor.
    PermissionMonitor(std::function<AccessGaps()> findGaps, Executor& main, InputDeviceMonitor* changes = nullptr);
    // For a check that knows only yes or no: a no is taken for the common cause, a trackpad that cannot be read.
    PermissionMonitor(const std::function<bool()>& isTrusted, Executor& main, InputDeviceMonitor* changes = nullptr);
    ~PermissionMonitor();

    PermissionMonitor(const PermissionMonitor&) = delete;
    PermissionMonitor& operator=(const PermissionMonitor&) = delete;

    // As of the last check: what is missing, and whether that withholds the access.
    Published<AccessGaps> gaps{};
    Published<bool> trusted{false};
    // Called with the new value at each change, and once when the poll starts.
    std::function<void(bool)> onChange;
    // Shows how to give the permission (the setup help window); installed by the application.
    std::function<void()> showHelp;

    // (Re)starts watching (or the poll) and reports the current value once, without checking again.
    void start();
    void check();
    // Opens the setup help; never asks anything itself.
    void openSettings();

    // The rule: a session (on X11 with its extensions), and each of the trackpads' nodes readable (access holds when
    // there is none).
    static AccessGaps evaluate(const PlatformCapabilities& capabilities, const std::vector<std::string>& trackpadNodes,
                               const std::function<bool(const std::string&)>& readable);
    // Whether this process's user may read `node`.
    static bool isReadable(const std::string& node);

private:
    void schedule();
    // A check one period from now, unless one is due already.
    void checkSoon();

    std::function<AccessGaps()> findGaps_;
    Executor& main_;
    InputDeviceMonitor* changes_;
    DelayedTask timer_;
    Lifetime lifetime_;
};

} // namespace ferlune
