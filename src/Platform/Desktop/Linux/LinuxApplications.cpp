#include "LinuxApplications.h"

#include "DesktopEntryIndex.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Desktop/DesktopFile.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

namespace ferlune {
namespace {

std::vector<std::filesystem::path> envFolders(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    std::string text = value != nullptr && *value != '\0' ? value : fallback;
    std::vector<std::filesystem::path> folders;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ':')) {
        if (!part.empty()) {
            folders.emplace_back(part);
        }
    }
    return folders;
}

std::filesystem::path homeFolder(const char* name, const char* underHome) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / underHome;
}

bool installedEntry(const std::filesystem::path& path) {
    const auto file = DesktopFile::read(path);
    if (!file || !file->hasEntryGroup) {
        return false;
    }
    bool application = false;
    for (const auto& [key, value] : file->entries) {
        if (key == "Type") {
            application = value == "Application";
        } else if ((key == "NoDisplay" || key == "Hidden") && value == "true") {
            return false;
        }
    }
    return application;
}

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

std::optional<std::string> textProperty(Display* display, Window window, Atom property) {
    XTextProperty text{};
    if (XGetTextProperty(display, window, &text, property) == 0 || text.value == nullptr) {
        return std::nullopt;
    }
    std::string value(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
    return value;
}

std::vector<unsigned long> cardinals(Display* display, Window window, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

std::string programOfPid(std::int64_t pid) {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return error ? std::string() : exe.filename().string();
}

} // namespace

LinuxApplications::LinuxApplications(std::vector<std::filesystem::path> applicationFolders,
                                     std::vector<std::filesystem::path> mimeappsFiles)
    : folders_(applicationFolders.empty() ? DesktopEntryIndex::searchFolders() : std::move(applicationFolders)),
      mimeapps_(mimeappsFiles.empty() ? mimeappsSearchFiles() : std::move(mimeappsFiles)) {}

std::vector<InstalledApp> LinuxApplications::installed() {
    std::vector<InstalledApp> apps;
    const DesktopEntryIndex index = DesktopEntryIndex::read(folders_);
    for (const DesktopEntryIndex::Entry& entry : index.entries()) {
        if (!installedEntry(entry.path)) {
            continue;
        }
        const auto shown = DesktopEntry::read(entry.path);
        InstalledApp app{entry.id, entry.path, entry.id, {}};
        if (shown) {
            if (!shown->name.empty()) {
                app.name = shown->name;
            }
            app.icon = shown->icon;
        }
        apps.push_back(std::move(app));
    }
    return apps;
}

std::vector<RunningApp> LinuxApplications::running() {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        return {};
    }
    Display* d = display.get();
    const Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", False);
    const Atom wmPid = XInternAtom(d, "_NET_WM_PID", False);
    const Atom wmName = XInternAtom(d, "_NET_WM_NAME", False);
    const DesktopEntryIndex index = DesktopEntryIndex::read(folders_);
    std::vector<RunningApp> apps;
    std::set<std::int64_t> seen;
    for (unsigned long window : cardinals(d, DefaultRootWindow(d), clientList, XA_WINDOW)) {
        const auto pids = cardinals(d, window, wmPid, XA_CARDINAL);
        if (pids.empty() || !seen.insert(static_cast<std::int64_t>(pids[0])).second) {
            continue;
        }
        RunningApp app;
        app.pid = static_cast<std::int64_t>(pids[0]);
        XClassHint hint{};
        std::string instance;
        std::string wmClass;
        if (XGetClassHint(d, window, &hint) != 0) {
            instance = hint.res_name != nullptr ? hint.res_name : "";
            wmClass = hint.res_class != nullptr ? hint.res_class : "";
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (auto entry = index.match(instance, wmClass, programOfPid(app.pid))) {
            app.bundleIdentifier = entry->id;
            app.bundlePath = entry->path;
            if (auto shown = DesktopEntry::read(entry->path); shown && !shown->name.empty()) {
                app.localizedName = shown->name;
            }
        }
        if (!app.localizedName) {
            app.localizedName = textProperty(d, window, wmName);
        }
        apps.push_back(std::move(app));
    }
    return apps;
}

std::vector<std::filesystem::path> LinuxApplications::mimeappsSearchFiles() {
    std::vector<std::filesystem::path> files;
    files.push_back(homeFolder("XDG_CONFIG_HOME", ".config") / "mimeapps.list");
    for (const auto& folder : envFolders("XDG_CONFIG_DIRS", "/etc/xdg")) {
        files.push_back(folder / "mimeapps.list");
    }
    files.push_back(homeFolder("XDG_DATA_HOME", ".local/share") / "applications" / "mimeapps.list");
    for (const auto& folder : envFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        files.push_back(folder / "applications" / "mimeapps.list");
    }
    return files;
}

std::optional<std::string> LinuxApplications::fileManager() {
    std::set<std::string> known;
    for (const InstalledApp& app : installed()) {
        known.insert(app.id);
    }
    for (const auto& file : mimeapps_) {
        std::ifstream in(file);
        std::string line;
        bool defaults = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line.front() == '[') {
                defaults = line.rfind("[Default Applications]", 0) == 0;
                continue;
            }
            const std::string key = "inode/directory=";
            if (!defaults || line.rfind(key, 0) != 0) {
                continue;
            }
            std::stringstream handlers(line.substr(key.size()));
            std::string handler;
            while (std::getline(handlers, handler, ';')) {
                const std::string suffix = ".desktop";
                if (handler.size() > suffix.size() && handler.ends_with(suffix)) {
                    handler.resize(handler.size() - suffix.size());
                }
                if (known.contains(handler)) {
                    return handler;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace ferlune
