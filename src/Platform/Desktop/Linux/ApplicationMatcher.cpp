#include "ApplicationMatcher.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/X11/XConnection.h"

#include <X11/Xutil.h>

#include <fstream>

namespace ferlune {

ApplicationMatcher::ApplicationMatcher(const Clock& clock) : clock_(clock) {}

std::string ApplicationMatcher::programName(std::int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

const DesktopEntryIndex& ApplicationMatcher::index() {
    if (!index_) {
        index_ = DesktopEntryIndex::read(DesktopEntryIndex::searchFolders());
        indexTime_ = clock_.now();
    }
    return *index_;
}

std::optional<DesktopEntryIndex::Entry>
ApplicationMatcher::entryFor(const std::string& instance, const std::string& wmClass, const std::string& program) {
    auto entry = index().match(instance, wmClass, program);
    const double now = clock_.now();
    if (!entry && now - indexTime_ > indexRefreshInterval) {
        index_ = DesktopEntryIndex::read(DesktopEntryIndex::searchFolders());
        indexTime_ = now;
        entry = index_->match(instance, wmClass, program);
    }
    return entry;
}

void ApplicationMatcher::fill(RunningApp& app, const DesktopEntryIndex::Entry& entry) {
    app.bundleIdentifier = entry.id;
    app.bundlePath = entry.path;
    if (const auto details = DesktopEntry::read(entry.path); details && !details->name.empty()) {
        app.localizedName = details->name;
    }
}

RunningApp ApplicationMatcher::forWindow(const XConnection& x, Window window, std::int64_t pid) {
    RunningApp app;
    app.pid = pid;
    std::string instance;
    std::string wmClass;
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(x.display(), window, &hint) != 0) {
        instance = hint.res_name != nullptr ? hint.res_name : "";
        wmClass = hint.res_class != nullptr ? hint.res_class : "";
        if (hint.res_name != nullptr) {
            XFree(hint.res_name);
        }
        if (hint.res_class != nullptr) {
            XFree(hint.res_class);
        }
    }
    if (const auto entry = entryFor(instance, wmClass, programName(pid))) {
        fill(app, *entry);
    }
    if (!app.localizedName && !wmClass.empty()) {
        app.localizedName = wmClass;
    }
    return app;
}

std::optional<RunningApp> ApplicationMatcher::forProgram(std::int64_t pid) {
    const std::string program = programName(pid);
    if (program.empty()) {
        return std::nullopt;
    }
    const auto entry = entryFor({}, {}, program);
    if (!entry) {
        return std::nullopt;
    }
    RunningApp app;
    app.pid = pid;
    fill(app, *entry);
    return app;
}

} // namespace ferlune
