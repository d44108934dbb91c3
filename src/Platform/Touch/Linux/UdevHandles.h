#pragma once

#include <libudev.h>

#include <memory>

namespace ferlune {

// udev's handles are reference counted: a UdevPtr drops its reference when it goes.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

template <typename Handle> using UdevPtr = std::unique_ptr<Handle, UdevDeleter>;

} // namespace ferlune
