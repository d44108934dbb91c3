#include "UdevInputMonitor.h"

#include "DescriptorWatch.h"
#include "UdevHandles.h"

#include <libudev.h>

#include <cerrno>
#include <string_view>

namespace ferlune {

struct UdevInputMonitor::Watch {
    UdevPtr<udev> context;
    UdevPtr<udev_monitor> monitor;
    Handler changed;
    // Last, so that it stops before what it reads goes.
    std::unique_ptr<DescriptorWatch> thread;

    // On the watch thread: reads every queued device and announces once when any was an event node, or when some
    // may have been lost (the socket's buffer overran).
    void drain() {
        bool any = false;
        for (;;) {
            errno = 0;
            UdevPtr<udev_device> device{udev_monitor_receive_device(monitor.get())};
            if (!device) {
                any = any || (errno != 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
            const char* name = udev_device_get_sysname(device.get());
            any = any || (name != nullptr && std::string_view(name).starts_with("event"));
        }
        if (any) {
            changed();
        }
    }
};

UdevInputMonitor::UdevInputMonitor() = default;

UdevInputMonitor::~UdevInputMonitor() {
    stop();
}

bool UdevInputMonitor::start(Handler changed) {
    stop();
    auto watch = std::make_unique<Watch>();
    watch->context.reset(udev_new());
    if (!watch->context) {
        return false;
    }
    watch->monitor.reset(udev_monitor_new_from_netlink(watch->context.get(), "udev"));
    if (!watch->monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(watch->monitor.get(), "input", nullptr) < 0 ||
        udev_monitor_enable_receiving(watch->monitor.get()) < 0) {
        return false;
    }
    const int fd = udev_monitor_get_fd(watch->monitor.get());
    watch->changed = std::move(changed);
    Watch* running = watch.get();
    watch->thread = std::make_unique<DescriptorWatch>(
        fd, [running] { running->drain(); }, "ferlune-udev");
    if (!watch->thread->running()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    watch_ = std::move(watch);
    return true;
}

void UdevInputMonitor::stop() {
    std::unique_ptr<Watch> watch;
    {
        std::lock_guard lock(mutex_);
        watch = std::move(watch_);
    }
    // Dropped outside the lock: its thread stops first, and descriptor() may be waiting meanwhile.
}

int UdevInputMonitor::descriptor() const {
    std::lock_guard lock(mutex_);
    return watch_ ? udev_monitor_get_fd(watch_->monitor.get()) : -1;
}

} // namespace ferlune
