// GLib's headers come first: Qt's keyword macros would rewrite names in them.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "LinuxApplications.h"

#include "ApplicationMatcher.h"
#include "DesktopEntries.h"
#include "KnownWindows.h"

#include <filesystem>
#include <memory>
#include <set>

namespace ferlune {
namespace {

template <typename T> struct GObjectUnref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

bool processExists(std::int64_t pid) {
    std::error_code error;
    return pid > 0 && std::filesystem::exists("/proc/" + std::to_string(pid), error);
}

} // namespace

LinuxApplications::LinuxApplications(KnownWindows& windows, DesktopEntries& entries)
    : windows_(windows), entries_(entries) {}

std::optional<RunningApp> LinuxApplications::withEntry(std::int64_t pid) {
    for (const Window window : windows_.clients()) {
        const auto* known = windows_.find(window);
        if (known != nullptr && known->pid == pid && known->app.bundlePath) {
            return known->app;
        }
    }
    return ApplicationMatcher::forProgram(entries_, pid);
}

std::optional<RunningApp> LinuxApplications::application(std::int64_t pid) {
    if (!processExists(pid)) {
        return std::nullopt;
    }
    std::optional<std::int64_t> ancestor = pid;
    for (int i = 0; ancestor && i <= maxAncestors; ++i, ancestor = ApplicationMatcher::parentOf(*ancestor)) {
        if (auto app = withEntry(*ancestor)) {
            app->pid = pid;
            return app;
        }
    }
    RunningApp app;
    app.pid = pid;
    return app;
}

std::vector<RunningApp> LinuxApplications::running() {
    std::vector<RunningApp> apps;
    std::set<std::pair<std::int64_t, std::optional<std::string>>> seen;
    for (const Window window : windows_.clients()) {
        const auto* known = windows_.find(window);
        if (known == nullptr || !known->pid || !seen.emplace(*known->pid, known->app.bundlePath).second) {
            continue;
        }
        apps.push_back(known->app);
    }
    return apps;
}

std::optional<RunningApp> LinuxApplications::ofWindow(std::uint64_t window) {
    const auto* known = windows_.find(static_cast<Window>(window));
    if (known == nullptr || (!known->pid && !known->app.bundlePath)) {
        return std::nullopt;
    }
    return known->app;
}

std::vector<Applications::Installed> LinuxApplications::installed() {
    std::vector<Installed> apps;
    const auto index = entries_.index();
    for (const auto& entry : index->entries()) {
        if (!entry.noDisplay) {
            apps.push_back(Installed{entry.id, entry.path, entry.name.empty() ? entry.id : entry.name, entry.icon});
        }
    }
    return apps;
}

bool LinuxApplications::launch(const std::string& entryPath) {
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entryPath.c_str()));
    if (!info) {
        return false;
    }
    GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    GError* raw = nullptr;
    // The started process is remembered for the entry: a wrapper script's program names no entry by itself.
    struct Started {
        DesktopEntries& entries;
        std::string id;
    } started{entries_, std::filesystem::path(entryPath).stem().string()};
    if (const auto index = entries_.index(); index) {
        for (const auto& entry : index->entries()) {
            if (entry.path == entryPath) {
                started.id = entry.id;
            }
        }
    }
    const auto remember = [](GDesktopAppInfo*, GPid pid, gpointer data) {
        auto* launch = static_cast<Started*>(data);
        launch->entries.launched(pid, launch->id);
    };
    const bool launched =
        g_desktop_app_info_launch_uris_as_manager(info.get(), nullptr, context.get(), G_SPAWN_SEARCH_PATH, nullptr,
                                                  nullptr, remember, &started, &raw) != FALSE;
    std::unique_ptr<GError, ErrorFree> error(raw);
    return launched;
}

bool LinuxApplications::open(const std::string& url) {
    GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    GError* raw = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(url.c_str(), context.get(), &raw) != FALSE;
    std::unique_ptr<GError, ErrorFree> error(raw);
    return opened;
}

} // namespace ferlune
