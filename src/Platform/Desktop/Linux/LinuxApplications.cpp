// GLib's headers come first: Qt's keyword macros would rewrite names in them.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "LinuxApplications.h"

#include "ApplicationMatcher.h"
#include "DesktopEntries.h"
#include "KnownWindows.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <type_traits>

namespace ferlune {
namespace {

// GIO is loaded the first time an application or a URL is opened: with the libraries it needs it holds most of a
// megabyte resident, which a program that only runs has no use for. Loaded once, never unloaded.
struct Gio {
    // The versioned name, which exists without development packages installed.
    static constexpr const char* library = "libgio-2.0.so.0";

    decltype(&g_desktop_app_info_new_from_filename) desktopAppInfoNewFromFilename = nullptr;
    decltype(&g_app_launch_context_new) appLaunchContextNew = nullptr;
    decltype(&g_desktop_app_info_launch_uris_as_manager) desktopAppInfoLaunchUrisAsManager = nullptr;
    decltype(&g_app_info_launch_default_for_uri) appInfoLaunchDefaultForUri = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;

    // None when the library or one of its functions cannot be had (said once on stderr). Any thread.
    static const Gio* get() {
        // A function-local static is initialised once even when threads race; a failed load stays
        // null and is not tried again.
        static const std::unique_ptr<const Gio> loaded = load();
        return loaded.get();
    }

private:
    static std::unique_ptr<const Gio> load() {
        // RTLD_NOW resolves every symbol now, so a missing dependency fails here rather than at a
        // later call; RTLD_LOCAL keeps GIO's symbols out of the global namespace.
        void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "ferlune: applications cannot be started: %s\n", ::dlerror());
            return nullptr;
        }
        auto gio = std::make_unique<Gio>();
        bool complete = true;
        // The handle's own dependencies (GObject, GLib) answer too.
        const auto find = [&](auto& function, const char* name) {
            // The deduced parameter lets one helper cast to each member's exact function pointer
            // type.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            complete = complete && function != nullptr;
        };
        find(gio->desktopAppInfoNewFromFilename, "g_desktop_app_info_new_from_filename");
        find(gio->appLaunchContextNew, "g_app_launch_context_new");
        find(gio->desktopAppInfoLaunchUrisAsManager, "g_desktop_app_info_launch_uris_as_manager");
        find(gio->appInfoLaunchDefaultForUri, "g_app_info_launch_default_for_uri");
        find(gio->objectUnref, "g_object_unref");
        find(gio->errorFree, "g_error_free");
        if (!complete) {
            std::fprintf(stderr, "ferlune: applications cannot be started: %s lacks a function\n", library);
            return nullptr;
        }
        return gio;
    }
};

// The deleters carry the table, so freeing goes through the loaded g_object_unref and
// g_error_free.
template <typename T> struct GObjectUnref {
    const Gio* gio;
    void operator()(T* object) const { gio->objectUnref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct ErrorFree {
    const Gio* gio;
    void operator()(GError* error) const { gio->errorFree(error); }
};

bool processExists(std::int64_t pid) {
    std::error_code error;
    // Only that /proc/<pid> exists; the error_code overload turns a failed check into false
    // instead of throwing. Pids of 0 or less are rejected first.
    return pid > 0 && std::filesystem::exists("/proc/" + std::to_string(pid), error);
}

} // namespace

LinuxApplications::LinuxApplications(KnownWindows& windows, DesktopEntries& entries)
    : windows_(windows), entries_(entries) {}

std::optional<RunningApp> LinuxApplications::withEntry(std::int64_t pid) {
    // A window's application is taken only when it has an entry (bundlePath); otherwise the
    // process itself is matched against the entries, which may give none.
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
    // The pid itself, then up to maxAncestors parents: with 8, at most 9 processes are tried; it
    // stops early when parentOf gives none.
    for (int i = 0; ancestor && i <= maxAncestors; ++i, ancestor = ApplicationMatcher::parentOf(*ancestor)) {
        if (auto app = withEntry(*ancestor)) {
            // The answer names the asked process, not the ancestor that had the entry.
            app->pid = pid;
            return app;
        }
    }
    // A live process with no entry anywhere in its chain still gets an app with its pid only.
    RunningApp app;
    app.pid = pid;
    return app;
}

std::vector<RunningApp> LinuxApplications::running() {
    std::vector<RunningApp> apps;
    // Keyed by pid and entry path: one process with several windows of the same entry appears
    // once, while one pid matched to different entries appears once for each.
    std::set<std::pair<std::int64_t, std::optional<std::string>>> seen;
    for (const Window window : windows_.clients()) {
        const auto* known = windows_.find(window);
        // Windows without a pid are left out.
        if (known == nullptr || !known->pid || !seen.emplace(*known->pid, known->app.bundlePath).second) {
            continue;
        }
        apps.push_back(known->app);
    }
    return apps;
}

std::optional<RunningApp> LinuxApplications::ofWindow(std::uint64_t window) {
    const auto* known = windows_.find(static_cast<Window>(window));
    // A window with neither a pid nor an entry has nothing to name it by.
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
            // NoDisplay entries are left out; an entry without a name is named by its id.
            apps.push_back(Installed{entry.id, entry.path, entry.name.empty() ? entry.id : entry.name, entry.icon});
        }
    }
    return apps;
}

bool LinuxApplications::launch(const std::string& entryPath) {
    const Gio* gio = Gio::get();
    if (gio == nullptr) {
        return false;
    }
    GObjectPtr<GDesktopAppInfo> info(gio->desktopAppInfoNewFromFilename(entryPath.c_str()), {gio});
    if (!info) {
        return false;
    }
    GObjectPtr<GAppLaunchContext> context(gio->appLaunchContextNew(), {gio});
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
    // Capture-less, so it converts to the C function pointer GIO takes; the entries and id arrive
    // through the data pointer, `started` on this stack.
    const auto remember = [](GDesktopAppInfo*, GPid pid, gpointer data) {
        auto* launch = static_cast<Started*>(data);
        launch->entries.launched(pid, launch->id);
    };
    const bool launched =
        gio->desktopAppInfoLaunchUrisAsManager(info.get(), nullptr, context.get(), G_SPAWN_SEARCH_PATH, nullptr,
                                               nullptr, remember, &started, &raw) != FALSE;
    // Owned only to be freed; the error's text is not reported, only false.
    std::unique_ptr<GError, ErrorFree> error(raw, {gio});
    return launched;
}

bool LinuxApplications::open(const std::string& url) {
    const Gio* gio = Gio::get();
    if (gio == nullptr) {
        return false;
    }
    GObjectPtr<GAppLaunchContext> context(gio->appLaunchContextNew(), {gio});
    GError* raw = nullptr;
    const bool opened = gio->appInfoLaunchDefaultForUri(url.c_str(), context.get(), &raw) != FALSE;
    // As in launch: the error is freed, not reported.
    std::unique_ptr<GError, ErrorFree> error(raw, {gio});
    return opened;
}

} // namespace ferlune
