#include "PermissionMonitor.h"

#include <algorithm>
#include <unistd.h>

namespace ferlune {

PermissionMonitor::PermissionMonitor(std::function<AccessGaps()> findGaps, Executor& main, InputDeviceMonitor* changes)
    : gaps(findGaps()), trusted(!gaps.value().withholdsAccess()), findGaps_(std::move(findGaps)), main_(main),
      changes_(changes) {}

PermissionMonitor::PermissionMonitor(const std::function<bool()>& isTrusted, Executor& main,
                                     InputDeviceMonitor* changes)
    : PermissionMonitor([isTrusted] { return AccessGaps{.trackpadUnreadable = !isTrusted()}; }, main, changes) {}

PermissionMonitor::~PermissionMonitor() {
    if (changes_ != nullptr) {
        changes_->stop();
    }
    timer_.cancel();
    lifetime_.end();
}

void PermissionMonitor::start() {
    timer_.cancel();
    // Announced on the monitor's thread.
    const bool announced = changes_ != nullptr && changes_->start([this, &main = main_, lifetime = lifetime_.token()] {
        main.post(lifetime, [this] { checkSoon(); });
    });
    if (!announced) {
        schedule();
    }
    if (onChange) {
        onChange(trusted.value());
    }
}

void PermissionMonitor::checkSoon() {
    if (!timer_.isCancelled()) {
        return;
    }
    timer_ = main_.postAfter(pollInterval, lifetime_, [this] { check(); });
}

void PermissionMonitor::schedule() {
    timer_ = main_.postAfter(pollInterval, lifetime_, [this] {
        schedule();
        check();
    });
}

void PermissionMonitor::check() {
    const AccessGaps found = findGaps_();
    if (found != gaps.value()) {
        gaps.set(found);
    }
    const bool now = !found.withholdsAccess();
    if (now == trusted.value()) {
        return;
    }
    trusted.set(now);
    if (onChange) {
        onChange(now);
    }
}

void PermissionMonitor::openSettings() {
    if (showHelp) {
        showHelp();
    }
}

AccessGaps PermissionMonitor::evaluate(const PlatformCapabilities& capabilities,
                                       const std::vector<std::string>& trackpadNodes,
                                       const std::function<bool(const std::string&)>& readable) {
    const SessionBackends& chosen = capabilities.backends;
    const bool x11 = chosen.session == SessionKind::x11;
    const bool wayland = chosen.session == SessionKind::wayland;
    return {
        .noSession = chosen.session == SessionKind::none,
        .noXTest = x11 && !capabilities.xtest,
        .noXInput2 = x11 && !capabilities.xinput2,
        .trackpadUnreadable = !std::all_of(trackpadNodes.begin(), trackpadNodes.end(), readable),
        .noTrackpad = trackpadNodes.empty(),
        .wayland = wayland,
        .noPointerHold = wayland && chosen.pointerHold == PointerHold::none,
        .noPostedKeys = wayland && chosen.keys == PostedKeys::none,
        .noFrontApp = wayland && chosen.front == FrontApp::none,
        .noWindowMoves = wayland && chosen.windows == WindowMoves::none,
    };
}

bool PermissionMonitor::isReadable(const std::string& node) {
    return ::access(node.c_str(), R_OK) == 0;
}

} // namespace ferlune
