#pragma once

#include "Platform/Desktop/Applications.h"
#include "Platform/Desktop/Windows.h"

#include <functional>
#include <map>
#include <vector>

namespace ferlune {

// The applications of the simulated desktop: a list of running ones and installed entries; launches and opened
// URLs are recorded, and a launch may start an application through `onLaunch`. A window belongs to the
// application `windowApps` names for it, else to the running application of its process on the simulated windows.
class SimApplications final : public Applications {
public:
    // `windows`, when given, tells each window's process.
    explicit SimApplications(Windows* windows = nullptr) : windows_(windows) {}

    std::optional<RunningApp> application(std::int64_t pid) override {
        for (const RunningApp& app : runningApps) {
            if (app.pid == pid) {
                return app;
            }
        }
        return std::nullopt;
    }
    std::vector<RunningApp> running() override { return runningApps; }
    std::optional<RunningApp> ofWindow(std::uint64_t window) override {
        if (const auto found = windowApps.find(window); found != windowApps.end()) {
            return found->second;
        }
        if (const auto pid = windows_ != nullptr ? windows_->ownerPid(window) : std::nullopt) {
            return application(*pid);
        }
        return std::nullopt;
    }
    std::vector<Installed> installed() override { return installedApps; }
    bool launch(const std::string& entryPath) override {
        launched.push_back(entryPath);
        if (onLaunch) {
            onLaunch(entryPath);
        }
        return launchWorks;
    }
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }

    std::vector<RunningApp> runningApps;
    std::map<std::uint64_t, RunningApp> windowApps;

    std::vector<Installed> installedApps;
    bool launchWorks = true;
    std::function<void(const std::string&)> onLaunch;
    std::vector<std::string> launched;
    std::vector<std::string> opened;

private:
    Windows* windows_;
};

} // namespace ferlune
