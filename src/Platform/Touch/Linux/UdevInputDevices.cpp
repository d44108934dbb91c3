#include "UdevInputDevices.h"

#include <libudev.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>

namespace ferlune {

namespace {

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

} // namespace

bool udevAvailable() {
    return std::unique_ptr<udev, UdevDeleter>(udev_new()) != nullptr;
}

bool forEachInputDevice(const char* property, const std::function<void(udev_device*)>& visit) {
    const std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context) {
        return false;
    }
    const std::unique_ptr<udev_enumerate, UdevDeleter> enumeration(udev_enumerate_new(context.get()));
    if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "input") < 0 ||
        udev_enumerate_add_match_property(enumeration.get(), property, "1") < 0 ||
        udev_enumerate_scan_devices(enumeration.get()) < 0) {
        return false;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
        const std::unique_ptr<udev_device, UdevDeleter> device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (device) {
            visit(device.get());
        }
    }
    return true;
}

FileDescriptor openEventNode(const std::string& node) {
    int fd;
    do {
        fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

} // namespace ferlune
