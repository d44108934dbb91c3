/*
 * Gives the touch code three small services over udev and the event nodes: a check that a udev
 * context can be made at all, a scan of the input subsystem for devices carrying one property set
 * to 1, and an open of an event node that retries after signals.
 */
#include "UdevInputDevices.h"

#include "UdevHandles.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>

namespace ferlune {

bool udevAvailable() {
    // The context is made and released at once, so the check holds no reference afterwards.
    return UdevPtr<udev>(udev_new()) != nullptr;
}

bool forEachInputDevice(const char* property, const std::function<void(udev_device*)>& visit) {
    const UdevPtr<udev> context(udev_new());
    if (!context) {
        return false;
    }
    const UdevPtr<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
    // A failure in any step of building the match or of scanning makes the whole call false, while
    // an empty list still returns true.
    if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "input") < 0 ||
        udev_enumerate_add_match_property(enumeration.get(), property, "1") < 0 ||
        udev_enumerate_scan_devices(enumeration.get()) < 0) {
        return false;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
        // Each entry names a syspath; one that no longer resolves gives null and is skipped.
        const UdevPtr<udev_device> device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (device) {
            // The device is unreferenced as soon as `visit` returns, so `visit` must not keep the
            // pointer.
            visit(device.get());
        }
    }
    return true;
}

FileDescriptor openEventNode(const std::string& node) {
    int fd;
    do {
        // Only EINTR is retried; any other failure gives a FileDescriptor holding -1.
        fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

} // namespace ferlune
