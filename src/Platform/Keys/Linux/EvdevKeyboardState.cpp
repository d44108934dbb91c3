#include "EvdevKeyboardState.h"

#include "GestureCore/FileDescriptor.h"
#include "Platform/Touch/Linux/EvdevDeviceDescription.h"
#include "Platform/Touch/Linux/UdevInputDevices.h"

#include <libudev.h>
#include <linux/input.h>
#include <sys/ioctl.h>

#include <string_view>

namespace ferlune {

EvdevKeyboardState::Keys EvdevKeyboardState::held() {
    Keys keys;
    forEachInputDevice("ID_INPUT_KEYBOARD", [&](udev_device* device) {
        const char* node = udev_device_get_devnode(device);
        if (node == nullptr) {
            return;
        }
        if (udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "input", nullptr)) {
            const char* phys = udev_device_get_sysattr_value(parent, "phys");
            if (phys != nullptr && std::string_view(phys).starts_with(EvdevDeviceDescription::copyPhysPrefix)) {
                return;
            }
        }
        const FileDescriptor open = openEventNode(node);
        unsigned char bits[KEY_CNT / 8 + 1] = {};
        if (!open || ::ioctl(open.get(), EVIOCGKEY(sizeof bits), bits) < 0) {
            return;
        }
        for (std::size_t code = 0; code < KEY_CNT; ++code) {
            if (((bits[code / 8] >> (code % 8)) & 1) != 0) {
                keys.set(code);
            }
        }
    });
    return keys;
}

} // namespace ferlune
