#pragma once

#include "Platform/Desktop/RunningApp.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// Which desktop application each process with a window belongs to, so that the audio queue can name a recording
// stream's owner without asking the desktop itself, which answers on the main thread only. The main thread
// refreshes it; any thread reads it.
class ProcessApps {
public:
    using ParentOf = std::function<std::optional<std::int64_t>(std::int64_t pid)>;

    // How many parents up from a stream's process still belong to its application (a helper it started).
    static constexpr int parentSteps = 4;

    // `parentOf` gives a process's parent; any thread.
    explicit ProcessApps(ParentOf parentOf) : parentOf_(std::move(parentOf)) {}

    // The running applications with their desktop entries, as the desktop lists them now. Main thread.
    void refresh(const std::vector<RunningApp>& running);
    // The desktop-file id of the application of `pid` or of one of its parents; none when no such application
    // has a window.
    std::optional<std::string> bundleIDOf(std::int64_t pid) const;

private:
    ParentOf parentOf_;
    mutable std::mutex lock_;
    std::map<std::int64_t, std::string> apps_;
};

} // namespace ferlune
