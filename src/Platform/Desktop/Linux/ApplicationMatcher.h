#pragma once

#include "DesktopEntryIndex.h"
#include "Platform/Desktop/RunningApp.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ferlune {

class Clock;
class XConnection;

// Which application a window or a process belongs to: the desktop entry matched by the window's WM_CLASS and the
// process's program, from an index read again now and then for applications installed meanwhile.
class ApplicationMatcher {
public:
    // An index that missed is read again at most this often (seconds).
    static constexpr double indexRefreshInterval = 30;

    explicit ApplicationMatcher(const Clock& clock);

    // The application of `window`, owned by process `pid`. An application without a desktop entry keeps its
    // pid, named after its window class.
    RunningApp forWindow(const XConnection& x, Window window, std::int64_t pid);
    // The application of a process, matched by its program alone; none when it matches no entry.
    std::optional<RunningApp> forProgram(std::int64_t pid);

    // The index as last read (read on first use).
    const DesktopEntryIndex& index();

    // The file name of the program process `pid` runs; empty when the process is gone.
    static std::string programName(std::int64_t pid);

private:
    std::optional<DesktopEntryIndex::Entry> entryFor(const std::string& instance, const std::string& wmClass,
                                                     const std::string& program);
    static void fill(RunningApp& app, const DesktopEntryIndex::Entry& entry);

    const Clock& clock_;
    std::optional<DesktopEntryIndex> index_;
    double indexTime_ = 0;
};

} // namespace ferlune
