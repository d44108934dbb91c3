#include "InotifyInputMonitor.h"

#include "DescriptorWatch.h"
#include "GestureCore/FileDescriptor.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace ferlune {

namespace {

// What happens to a node in the folder that can change who may read it.
constexpr std::uint32_t nodeEvents = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;
// The folder itself going away.
constexpr std::uint32_t folderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

} // namespace

struct InotifyInputMonitor::Watch {
    std::filesystem::path folder;
    FileDescriptor inotify;
    // The folder's watch, or its parent's while the folder is missing (-1 when not watched).
    int folderWatch = -1;
    int parentWatch = -1;
    Handler changed;
    // Last, so that it stops before what it reads goes.
    std::unique_ptr<DescriptorWatch> thread;

    // Watches the folder, or its parent when it is missing. False when neither can be watched.
    bool watchFolder() {
        folderWatch = inotify_add_watch(inotify.get(), folder.c_str(), nodeEvents | folderGone | IN_ONLYDIR);
        if (folderWatch >= 0) {
            if (parentWatch >= 0) {
                inotify_rm_watch(inotify.get(), parentWatch);
                parentWatch = -1;
            }
            return true;
        }
        if (parentWatch < 0) {
            parentWatch =
                inotify_add_watch(inotify.get(), folder.parent_path().c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
        }
        return parentWatch >= 0;
    }

    // On the watch thread: reads every queued event and announces once when any concerned the nodes.
    void drain() {
        alignas(inotify_event) std::array<char, 4096> buffer{};
        bool any = false;
        for (;;) {
            const ssize_t length = ::read(inotify.get(), buffer.data(), buffer.size());
            if (length <= 0) {
                if (length < 0 && errno == EINTR) {
                    continue;
                }
                break;
            }
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string_view name = event->len > 0 ? std::string_view(event->name) : std::string_view();
                if ((event->mask & IN_Q_OVERFLOW) != 0) {
                    any = true;
                } else if (event->wd == folderWatch) {
                    if ((event->mask & folderGone) != 0) {
                        folderWatch = -1;
                        watchFolder();
                        any = true;
                    } else if (name.starts_with("event")) {
                        any = true;
                    }
                } else if (event->wd == parentWatch && name == folder.filename().native()) {
                    // The folder appeared, maybe with its nodes already in it.
                    watchFolder();
                    any = true;
                }
            }
        }
        if (any) {
            changed();
        }
    }
};

InotifyInputMonitor::InotifyInputMonitor(std::filesystem::path folder) : folder_(std::move(folder)) {}

InotifyInputMonitor::~InotifyInputMonitor() {
    stop();
}

bool InotifyInputMonitor::start(Handler changed) {
    stop();
    auto watch = std::make_unique<Watch>();
    watch->folder = folder_;
    watch->inotify = FileDescriptor(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!watch->inotify || !watch->watchFolder()) {
        return false;
    }
    watch->changed = std::move(changed);
    Watch* running = watch.get();
    watch->thread = std::make_unique<DescriptorWatch>(
        watch->inotify.get(), [running] { running->drain(); }, "ferlune-nodes");
    if (!watch->thread->running()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    watch_ = std::move(watch);
    return true;
}

void InotifyInputMonitor::stop() {
    std::unique_ptr<Watch> watch;
    {
        std::lock_guard lock(mutex_);
        watch = std::move(watch_);
    }
}

} // namespace ferlune
