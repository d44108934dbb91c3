#pragma once

#include "Platform/Desktop/Applications.h"

namespace ferlune {

// The simulated desktop's applications, set by the test.
class SimApplications final : public Applications {
public:
    std::vector<InstalledApp> installed() override { return apps; }
    std::vector<RunningApp> running() override { return runningApps; }
    std::optional<std::string> fileManager() override { return fileManagerID; }

    std::vector<InstalledApp> apps;
    std::vector<RunningApp> runningApps;
    std::optional<std::string> fileManagerID;
};

} // namespace ferlune
