#pragma once

#include "Platform/Concurrency/Published.h"
#include "Platform/Desktop/RunningApp.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ferlune {

class Applications;
class FrontApplication;

// The application in front now and the one before it, for the open-application command's way back. Applications
// are known by the resolved path of their desktop entry. Main thread.
class AppHistory {
public:
    // `ownPid`: the program's own windows coming to the front change nothing.
    AppHistory(FrontApplication& front, Applications& applications, std::int64_t ownPid);

    const std::optional<std::string>& current() const { return current_; }
    const std::optional<std::string>& previous() const { return previous_; }

    // The first running application whose desktop entry resolves to `path`.
    std::optional<RunningApp> running(const std::string& path);

    // `path` made absolute and normal, with symbolic links resolved as far as they exist.
    static std::string resolvedPath(const std::string& path);

private:
    void activated(const std::optional<RunningApp>& app);

    Applications& applications_;
    std::int64_t ownPid_;
    std::optional<std::string> current_;
    std::optional<std::string> previous_;
    Subscription subscription_;
};

} // namespace ferlune
