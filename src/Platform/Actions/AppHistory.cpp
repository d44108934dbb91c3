/*
 * Tracks the application in front and the one before it. The constructor seeds `current_` from the
 * front application, then subscribes so that each change passes through `known`. `known` drops the
 * program's own process and anything with neither a desktop entry nor a valid process. Only a
 * different application pushes `current_` into `previous_`. Paths are compared after
 * `resolvedPath`, so two spellings of one entry count as one application.
 */
#include "AppHistory.h"

#include "Platform/Desktop/Applications.h"
#include "Platform/Desktop/FrontApplication.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace ferlune {

AppHistory::AppHistory(FrontApplication& front, Applications& applications, std::int64_t ownPid)
    : applications_(applications), ownPid_(ownPid) {
    current_ = known(front.current());
    subscription_ = front.subscribe([this](const std::optional<RunningApp>& app) { activated(app); });
}

std::string AppHistory::App::name() const {
    // For an application without a path, pid 42 gives "process 42".
    return path ? *path : "process " + std::to_string(pid);
}

std::optional<AppHistory::App> AppHistory::known(const std::optional<RunningApp>& app) const {
    if (!app || app->pid == ownPid_) {
        return std::nullopt;
    }
    if (app->bundlePath) {
        return App{.path = resolvedPath(*app->bundlePath)};
    }
    if (app->pid >= 1) {
        return App{.pid = app->pid};
    }
    return std::nullopt;
}

void AppHistory::activated(const std::optional<RunningApp>& app) {
    // A window without a desktop entry in front counts as much as any other: the way back leads to it, not past it.
    auto next = known(app);
    // An unknown or repeated application leaves both slots as they are.
    if (!next || current_ == next) {
        return;
    }
    previous_ = std::move(current_);
    current_ = std::move(next);
}

std::optional<RunningApp> AppHistory::running(const std::string& path) {
    for (RunningApp& app : applications_.running()) {
        // Each running entry is resolved before the compare, so `path` must already be resolved.
        if (app.bundlePath && resolvedPath(*app.bundlePath) == path) {
            return std::move(app);
        }
    }
    return std::nullopt;
}

std::string AppHistory::resolvedPath(const std::string& path) {
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    // When resolving fails, the path is only tidied lexically and may stay relative: "a/./b/../c"
    // becomes "a/c".
    if (error) {
        return std::filesystem::path(path).lexically_normal().string();
    }
    return resolved.string();
}

} // namespace ferlune
