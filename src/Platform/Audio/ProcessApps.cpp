#include "ProcessApps.h"

namespace ferlune {

void ProcessApps::refresh(const std::vector<RunningApp>& running) {
    std::map<std::int64_t, std::string> apps;
    for (const auto& app : running) {
        if (app.bundleIdentifier) {
            apps.emplace(app.pid, *app.bundleIdentifier);
        }
    }
    std::lock_guard guard(lock_);
    apps_ = std::move(apps);
}

std::optional<std::string> ProcessApps::bundleIDOf(std::int64_t pid) const {
    std::optional<std::int64_t> current = pid;
    for (int step = 0; current && *current > 1 && step <= parentSteps; ++step) {
        {
            std::lock_guard guard(lock_);
            if (const auto found = apps_.find(*current); found != apps_.end()) {
                return found->second;
            }
        }
        current = parentOf_ ? parentOf_(*current) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace ferlune
