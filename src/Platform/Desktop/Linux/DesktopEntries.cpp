#include "DesktopEntries.h"

#include "Platform/Concurrency/Executor.h"

#include <QFileSystemWatcher>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

namespace ferlune {
namespace {

// The folders to watch: each applications folder and every folder below it; for a folder not made yet, the
// nearest one above it, so that the first entry a user installs is noticed.
QStringList watchedFolders(const std::vector<std::filesystem::path>& folders) {
    std::set<std::filesystem::path> watched;
    for (const auto& folder : folders) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            for (auto parent = folder.parent_path(); !parent.empty(); parent = parent.parent_path()) {
                if (std::filesystem::is_directory(parent, error)) {
                    watched.insert(parent);
                    break;
                }
                if (parent == parent.root_path()) {
                    break;
                }
            }
            continue;
        }
        watched.insert(folder);
        std::filesystem::recursive_directory_iterator it(folder, error), end;
        for (; !error && it != end; it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error)) {
                watched.insert(it->path());
            }
        }
    }
    QStringList list;
    for (const auto& path : watched) {
        list.append(QString::fromStdString(path.string()));
    }
    return list;
}

bool running(std::int64_t pid) {
    std::error_code error;
    return pid > 0 && std::filesystem::exists("/proc/" + std::to_string(pid), error);
}

} // namespace

struct DesktopEntries::State {
    Executor& queue;
    Executor& main;
    const std::vector<std::filesystem::path> folders;

    mutable std::mutex mutex;
    std::shared_ptr<const DesktopEntryIndex> index = std::make_shared<DesktopEntryIndex>();
    // A reading is queued and has not begun: later changes are read by it.
    std::atomic<bool> pending{false};

    // Processes started for an entry, by pid; guarded by `mutex`.
    std::map<std::int64_t, std::string> launched;

    // Main thread only.
    std::unique_ptr<QFileSystemWatcher> watcher;
    std::vector<std::function<void()>> subscribers;
};

DesktopEntries::DesktopEntries(Executor& queue, Executor& main, std::vector<std::filesystem::path> folders)
    : state_(std::make_shared<State>(queue, main, std::move(folders))) {}

DesktopEntries::~DesktopEntries() {
    // A reading still under way may hold the state a moment longer: it finds nobody to tell.
    state_->watcher.reset();
    state_->subscribers.clear();
}

void DesktopEntries::start() {
    if (!state_->watcher) {
        state_->watcher = std::make_unique<QFileSystemWatcher>();
        QObject::connect(state_->watcher.get(), &QFileSystemWatcher::directoryChanged, state_->watcher.get(),
                         [this](const QString&) { refresh(); });
    }
    refresh();
}

void DesktopEntries::refresh() {
    if (state_->pending.exchange(true)) {
        return;
    }
    std::weak_ptr<State> weak = state_;
    state_->queue.async([weak] {
        auto state = weak.lock();
        if (!state) {
            return;
        }
        state->pending = false;
        auto index = std::make_shared<const DesktopEntryIndex>(DesktopEntryIndex::read(state->folders));
        QStringList folders = watchedFolders(state->folders);
        {
            std::lock_guard lock(state->mutex);
            state->index = std::move(index);
        }
        state->main.async([weak, folders = std::move(folders)] {
            auto state = weak.lock();
            if (!state) {
                return;
            }
            if (state->watcher) {
                const QStringList old = state->watcher->directories();
                if (old != folders) {
                    if (!old.isEmpty()) {
                        state->watcher->removePaths(old);
                    }
                    if (!folders.isEmpty()) {
                        state->watcher->addPaths(folders);
                    }
                }
            }
            for (const auto& changed : state->subscribers) {
                changed();
            }
        });
    });
}

std::shared_ptr<const DesktopEntryIndex> DesktopEntries::index() const {
    std::lock_guard lock(state_->mutex);
    return state_->index;
}

void DesktopEntries::launched(std::int64_t pid, std::string id) {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->launched, [](const auto& item) { return !running(item.first); });
    state_->launched[pid] = std::move(id);
}

std::optional<std::string> DesktopEntries::launchedAs(std::int64_t pid) const {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->launched.find(pid);
    if (found == state_->launched.end() || !running(pid)) {
        return std::nullopt;
    }
    return found->second;
}

void DesktopEntries::subscribe(std::function<void()> changed) {
    state_->subscribers.push_back(std::move(changed));
}

} // namespace ferlune
