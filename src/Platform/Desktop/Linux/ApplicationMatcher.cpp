#include "ApplicationMatcher.h"

#include "DesktopEntries.h"
#include "Platform/X11/XConnection.h"

#include <X11/Xutil.h>

#include <fstream>
#include <sstream>

namespace ferlune {

ApplicationMatcher::ApplicationMatcher(const XConnection& x, const DesktopEntries& entries)
    : x_(x), entries_(entries), utf8_(XInternAtom(x.display(), "UTF8_STRING", False)),
      gtkApplicationID_(XInternAtom(x.display(), "_GTK_APPLICATION_ID", False)),
      kdeDesktopFile_(XInternAtom(x.display(), "_KDE_NET_WM_DESKTOP_FILE", False)) {}

std::string ApplicationMatcher::programName(std::int64_t pid) {
    if (pid <= 0) {
        return {};
    }
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::string ApplicationMatcher::flatpakID(std::int64_t pid) {
    if (pid <= 0) {
        return {};
    }
    // Flatpak runs each application in a scope named "app-flatpak-<id>-<number>.scope".
    std::ifstream in("/proc/" + std::to_string(pid) + "/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const auto start = line.find("app-flatpak-");
        const auto end = line.rfind(".scope");
        if (start == std::string::npos || end == std::string::npos || end < start) {
            continue;
        }
        const std::string name = line.substr(start + 12, end - start - 12);
        const auto dash = name.rfind('-');
        return dash == std::string::npos ? std::string() : name.substr(0, dash);
    }
    return {};
}

std::optional<std::int64_t> ApplicationMatcher::parentOf(std::int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    std::int64_t parent = 0;
    if (!(rest >> state >> parent) || parent <= 1) {
        return std::nullopt;
    }
    return parent;
}

const DesktopEntryIndex::Entry* ApplicationMatcher::launchedEntry(const DesktopEntries& entries,
                                                                  const DesktopEntryIndex& index, std::int64_t pid) {
    std::optional<std::int64_t> process = pid;
    for (int i = 0; process && *process > 0 && i <= maxAncestors; ++i, process = parentOf(*process)) {
        if (const auto id = entries.launchedAs(*process)) {
            return index.find(*id);
        }
    }
    return nullptr;
}

RunningApp ApplicationMatcher::appOf(const DesktopEntryIndex::Entry& entry, std::int64_t pid) {
    RunningApp app;
    app.pid = pid;
    app.bundleIdentifier = entry.id;
    app.bundlePath = entry.path;
    if (!entry.name.empty()) {
        app.localizedName = entry.name;
    }
    return app;
}

DesktopEntryIndex::WindowFacts ApplicationMatcher::facts(Window window, std::int64_t pid) const {
    DesktopEntryIndex::WindowFacts facts;
    facts.applicationID = x_.stringProperty(window, gtkApplicationID_, utf8_);
    facts.desktopFile = x_.stringProperty(window, kdeDesktopFile_, utf8_);
    facts.flatpakID = flatpakID(pid);
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(x_.display(), window, &hint) != 0) {
        facts.instance = hint.res_name != nullptr ? hint.res_name : "";
        facts.wmClass = hint.res_class != nullptr ? hint.res_class : "";
        if (hint.res_name != nullptr) {
            XFree(hint.res_name);
        }
        if (hint.res_class != nullptr) {
            XFree(hint.res_class);
        }
    }
    facts.program = programName(pid);
    return facts;
}

RunningApp ApplicationMatcher::match(const DesktopEntryIndex& index, const DesktopEntryIndex::WindowFacts& facts,
                                     std::int64_t pid) const {
    return match(entries_, index, facts, pid);
}

RunningApp ApplicationMatcher::match(const DesktopEntries& entries, const DesktopEntryIndex& index,
                                     const DesktopEntryIndex::WindowFacts& facts, std::int64_t pid) {
    // A window that names its entry by id is that entry's. Short of that, the process we started for an entry is
    // that entry's, whatever its class says: a user's own entry for a program whose system entry claims the
    // program's class (xterm's StartupWMClass=XTerm) finds the window it started. Only the process itself counts
    // here, as a program started from a launched terminal is not the terminal's application.
    if (const auto* named = index.matchById(facts)) {
        return appOf(*named, pid);
    }
    if (const auto launched = pid > 0 ? entries.launchedAs(pid) : std::nullopt) {
        if (const auto* entry = index.find(*launched)) {
            return appOf(*entry, pid);
        }
    }
    if (const auto* entry = index.match(facts)) {
        return appOf(*entry, pid);
    }
    if (const auto* entry = launchedEntry(entries, index, pid)) {
        return appOf(*entry, pid);
    }
    RunningApp app;
    app.pid = pid;
    if (!facts.wmClass.empty()) {
        app.localizedName = facts.wmClass;
    }
    return app;
}

std::optional<RunningApp> ApplicationMatcher::forProgram(const DesktopEntries& entries, std::int64_t pid) {
    DesktopEntryIndex::WindowFacts known;
    known.flatpakID = flatpakID(pid);
    known.program = programName(pid);
    if (known.program.empty()) {
        return std::nullopt;
    }
    const auto index = entries.index();
    const auto launched = entries.launchedAs(pid);
    const auto* entry = launched ? index->find(*launched) : nullptr;
    if (entry == nullptr) {
        entry = index->match(known);
    }
    if (entry == nullptr) {
        entry = launchedEntry(entries, *index, pid);
    }
    if (entry == nullptr) {
        return std::nullopt;
    }
    return appOf(*entry, pid);
}

} // namespace ferlune
