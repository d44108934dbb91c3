#pragma once

#include "Platform/Desktop/Applications.h"

#include <functional>
#include <vector>

namespace ferlune {

// The applications of the simulated desktop: a list of running ones and installed entries; launches and opened
// URLs are recorded, and a launch may start an application through `onLaunch`.
class SimApplications final : public Applications {
public:
    std::optional<RunningApp> application(std::int64_t pid) override {
        for (const RunningApp& app : runningApps) {
            if (app.pid == pid) {
                return app;
            }
        }
        return std::nullopt;
    }
    std::vector<RunningApp> running() override { return runningApps; }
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
    std::vector<Installed> installedApps;
    bool launchWorks = true;
    std::function<void(const std::string&)> onLaunch;
    std::vector<std::string> launched;
    std::vector<std::string> opened;
};

} // namespace ferlune
