#include "AppHistory.h"

#include "Platform/Desktop/Applications.h"
#include "Platform/Desktop/FrontApplication.h"

#include <filesystem>
#include <system_error>

namespace ferlune {

AppHistory::AppHistory(FrontApplication& front, Applications& applications, std::int64_t ownPid)
    : applications_(applications), ownPid_(ownPid) {
    if (const auto app = front.current(); app && app->pid != ownPid_ && app->bundlePath) {
        current_ = resolvedPath(*app->bundlePath);
    }
    subscription_ = front.subscribe([this](const std::optional<RunningApp>& app) { activated(app); });
}

void AppHistory::activated(const std::optional<RunningApp>& app) {
    if (!app || app->pid == ownPid_ || !app->bundlePath) {
        return;
    }
    std::string path = resolvedPath(*app->bundlePath);
    if (current_ == path) {
        return;
    }
    previous_ = std::move(current_);
    current_ = std::move(path);
}

std::optional<RunningApp> AppHistory::running(const std::string& path) {
    for (RunningApp& app : applications_.running()) {
        if (app.bundlePath && resolvedPath(*app.bundlePath) == path) {
            return std::move(app);
        }
    }
    return std::nullopt;
}

std::string AppHistory::resolvedPath(const std::string& path) {
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    if (error) {
        return std::filesystem::path(path).lexically_normal().string();
    }
    return resolved.string();
}

} // namespace ferlune
