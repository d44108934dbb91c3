#pragma once

#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Session/PlatformCapabilities.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ferlune {

// Watches whether Ferlune may work: an X11 session that takes XTest and XInput 2, and every trackpad's event node
// readable by this user (the `input` group). Nothing announces a change (a group membership, a node's mode), so
// it is polled once a second. Main thread only.
class PermissionMonitor {
public:
    static constexpr double pollInterval = 1.0;

    // `isTrusted` is asked at creation and at every poll.
    PermissionMonitor(std::function<bool()> isTrusted, Executor& main);
    ~PermissionMonitor();

    PermissionMonitor(const PermissionMonitor&) = delete;
    PermissionMonitor& operator=(const PermissionMonitor&) = delete;

    // As of the last check.
    Published<bool> trusted{false};
    // Called with the new value at each change, and once when the poll starts.
    std::function<void(bool)> onChange;
    // Shows how to give the permission (the setup help window); installed by the application.
    std::function<void()> showHelp;

    // (Re)starts the poll and reports the current value once, without checking again.
    void start();
    void check();
    // Opens the setup help; never asks anything itself.
    void openSettings();

    // The rule: the X11 facilities, and each of the trackpads' nodes readable (true when there is none).
    static bool evaluate(const PlatformCapabilities& capabilities, const std::vector<std::string>& trackpadNodes,
                         const std::function<bool(const std::string&)>& readable);
    // Whether this process's user may read `node`.
    static bool isReadable(const std::string& node);

private:
    void schedule();

    std::function<bool()> isTrusted_;
    Executor& main_;
    DelayedTask timer_;
    std::shared_ptr<PermissionMonitor*> self_;
};

} // namespace ferlune
