#pragma once

#include "DesktopEntryIndex.h"
#include "Platform/Desktop/RunningApp.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ferlune {

class DesktopEntries;
class XConnection;

// Which application a window or a process belongs to: the entry of the shared desktop-entry index that the
// window's own facts match best, else the entry its process was started for. Reads the index as it stands and never
// waits for it.
class ApplicationMatcher {
public:
    ApplicationMatcher(const XConnection& x, const DesktopEntries& entries);

    // The application of a process, matched by its program alone; none when it matches no entry.
    static std::optional<RunningApp> forProgram(const DesktopEntries& entries, std::int64_t pid);
    // What `window` (of process `pid`, 0 when unknown) says of its application.
    DesktopEntryIndex::WindowFacts facts(Window window, std::int64_t pid) const;
    // The application of a window that says `facts`, owned by process `pid` (0 when unknown), in `index`. An
    // application without a desktop entry keeps its pid, named after its window class.
    RunningApp match(const DesktopEntryIndex& index, const DesktopEntryIndex::WindowFacts& facts,
                     std::int64_t pid) const;
    // The same for facts told by a compositor rather than read from an X window.
    static RunningApp match(const DesktopEntries& entries, const DesktopEntryIndex& index,
                            const DesktopEntryIndex::WindowFacts& facts, std::int64_t pid);

    // The file name of the program process `pid` runs; empty when the process is gone.
    static std::string programName(std::int64_t pid);
    // The Flatpak application id of process `pid`, from the scope Flatpak runs it in; empty for other processes.
    static std::string flatpakID(std::int64_t pid);
    // The parent of process `pid`; none for the first process, a kernel thread's parent or a process gone.
    static std::optional<std::int64_t> parentOf(std::int64_t pid);
    // The application of an entry, for process `pid`.
    static RunningApp appOf(const DesktopEntryIndex::Entry& entry, std::int64_t pid);

    // A process that matches no entry by its facts and was started for an entry, itself or through this many
    // parents at most (a wrapper script's program, a browser's helpers).
    static constexpr int maxAncestors = 8;

private:
    static const DesktopEntryIndex::Entry* launchedEntry(const DesktopEntries& entries, const DesktopEntryIndex& index,
                                                         std::int64_t pid);

    const XConnection& x_;
    const DesktopEntries& entries_;
    Atom utf8_;
    Atom gtkApplicationID_;
    Atom kdeDesktopFile_;
};

} // namespace ferlune
