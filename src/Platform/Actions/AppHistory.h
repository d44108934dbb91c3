#pragma once

#include "Platform/Concurrency/Published.h"
#include "Platform/Desktop/RunningApp.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ferlune {

class Applications;
class FrontApplication;

// The application in front now and the one before it, for the open-application command's way back. Any window in
// front counts: an application is known by the resolved path of its desktop entry, or by its process when it has
// none. Main thread.
class AppHistory {
public:
    struct App {
        // The resolved path of its desktop entry; none for an application without one.
        std::optional<std::string> path = {};
        // The process of an application without a desktop entry; 0 for one with an entry, whose processes are one.
        std::int64_t pid = 0;

        // The name the application toggle compares: the path, or a name no path takes.
        std::string name() const;

        friend bool operator==(const App&, const App&) = default;
    };

    // `ownPid`: the program's own windows coming to the front change nothing.
    AppHistory(FrontApplication& front, Applications& applications, std::int64_t ownPid);

    const std::optional<App>& current() const { return current_; }
    const std::optional<App>& previous() const { return previous_; }

    // The first running application whose desktop entry resolves to `path`.
    std::optional<RunningApp> running(const std::string& path);

    // `path` made absolute and normal, with symbolic links resolved as far as they exist.
    static std::string resolvedPath(const std::string& path);

private:
    void activated(const std::optional<RunningApp>& app);
    // None for the program's own windows and for no application.
    std::optional<App> known(const std::optional<RunningApp>& app) const;

    Applications& applications_;
    std::int64_t ownPid_;
    std::optional<App> current_;
    std::optional<App> previous_;
    Subscription subscription_;
};

} // namespace ferlune
