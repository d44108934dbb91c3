#include "EvdevKeyboardState.h"

#include "GestureCore/FileDescriptor.h"
#include "Platform/Touch/Linux/EvdevDeviceDescription.h"

#include <libudev.h>
#include <linux/input.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string_view>

namespace ferlune {
namespace {

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

} // namespace

EvdevKeyboardState::Keys EvdevKeyboardState::held() {
    Keys keys;
    std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context) {
        return keys;
    }
    std::unique_ptr<udev_enumerate, UdevDeleter> enumeration(udev_enumerate_new(context.get()));
    if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "input") < 0 ||
        udev_enumerate_add_match_property(enumeration.get(), "ID_INPUT_KEYBOARD", "1") < 0 ||
        udev_enumerate_scan_devices(enumeration.get()) < 0) {
        return keys;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
        std::unique_ptr<udev_device, UdevDeleter> device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        const char* node = device ? udev_device_get_devnode(device.get()) : nullptr;
        if (node == nullptr) {
            continue;
        }
        if (udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device.get(), "input", nullptr)) {
            const char* phys = udev_device_get_sysattr_value(parent, "phys");
            if (phys != nullptr && std::string_view(phys).starts_with(EvdevDeviceDescription::copyPhysPrefix)) {
                continue;
            }
        }
        int fd;
        do {
            fd = ::open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        const FileDescriptor open(fd);
        unsigned char bits[KEY_CNT / 8 + 1] = {};
        if (!open || ::ioctl(open.get(), EVIOCGKEY(sizeof bits), bits) < 0) {
            continue;
        }
        for (std::size_t code = 0; code < KEY_CNT; ++code) {
            if (((bits[code / 8] >> (code % 8)) & 1) != 0) {
                keys.set(code);
            }
        }
    }
    return keys;
}

} // namespace ferlune
