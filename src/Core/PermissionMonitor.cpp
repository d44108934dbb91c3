#include "PermissionMonitor.h"

#include <algorithm>
#include <unistd.h>

namespace ferlune {

PermissionMonitor::PermissionMonitor(std::function<bool()> isTrusted, Executor& main, InputDeviceMonitor* changes)
    : trusted(isTrusted()), isTrusted_(std::move(isTrusted)), main_(main), changes_(changes),
      self_(std::make_shared<PermissionMonitor*>(this)) {}

PermissionMonitor::~PermissionMonitor() {
    if (changes_ != nullptr) {
        changes_->stop();
    }
    timer_.cancel();
    *self_ = nullptr;
}

void PermissionMonitor::start() {
    timer_.cancel();
    std::weak_ptr<PermissionMonitor*> weak = self_;
    Executor* main = &main_;
    // Announced on the monitor's thread.
    const bool announced = changes_ != nullptr && changes_->start([weak, main] {
        main->async([weak] {
            if (auto self = weak.lock(); self && *self != nullptr) {
                (*self)->checkSoon();
            }
        });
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
    std::weak_ptr<PermissionMonitor*> weak = self_;
    timer_ = main_.after(pollInterval, [weak] {
        if (auto self = weak.lock(); self && *self != nullptr) {
            (*self)->check();
        }
    });
}

void PermissionMonitor::schedule() {
    std::weak_ptr<PermissionMonitor*> weak = self_;
    timer_ = main_.after(pollInterval, [weak] {
        if (auto self = weak.lock(); self && *self != nullptr) {
            (*self)->schedule();
            (*self)->check();
        }
    });
}

void PermissionMonitor::check() {
    const bool now = isTrusted_();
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

bool PermissionMonitor::evaluate(const PlatformCapabilities& capabilities,
                                 const std::vector<std::string>& trackpadNodes,
                                 const std::function<bool(const std::string&)>& readable) {
    if (!capabilities.x11Session || !capabilities.xtest || !capabilities.xinput2) {
        return false;
    }
    return std::all_of(trackpadNodes.begin(), trackpadNodes.end(), readable);
}

bool PermissionMonitor::isReadable(const std::string& node) {
    return ::access(node.c_str(), R_OK) == 0;
}

} // namespace ferlune
