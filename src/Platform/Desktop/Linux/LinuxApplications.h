#pragma once

#include "Platform/Desktop/Applications.h"

namespace ferlune {

class DesktopEntries;
class KnownWindows;

// The applications of an X11 desktop: running ones are the owners of the window manager's windows, each window
// matched once to its desktop entry (`KnownWindows`), installed ones the shared desktop-entry index; desktop entries
// start through GIO, which follows their Exec= rules without a shell, and other URLs go to GIO's default handlers.
class LinuxApplications final : public Applications {
public:
    // A process without an entry of its own is looked up through its parents, this many at most (helper
    // processes of browsers and players).
    static constexpr int maxAncestors = 8;

    LinuxApplications(KnownWindows& windows, DesktopEntries& entries);

    std::optional<RunningApp> application(std::int64_t pid) override;
    std::vector<RunningApp> running() override;
    std::optional<RunningApp> ofWindow(std::uint64_t window) override;
    std::vector<Installed> installed() override;
    bool launch(const std::string& entryPath) override;
    bool open(const std::string& url) override;

private:
    std::optional<RunningApp> withEntry(std::int64_t pid);

    KnownWindows& windows_;
    DesktopEntries& entries_;
};

} // namespace ferlune
