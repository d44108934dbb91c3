#include "UinputKeyboardOutput.h"

#include "EvdevKeyboardState.h"
#include "Platform/Keys/VirtualKeyCodes.h"
#include "Platform/Touch/Linux/EvdevDeviceDescription.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>

#include <cerrno>
#include <cstring>

namespace ferlune {

std::variant<std::unique_ptr<UinputKeyboardOutput>, std::string> UinputKeyboardOutput::create() {
    libevdev* evdev = libevdev_new();
    if (evdev == nullptr) {
        return std::string("no keyboard device can be described");
    }
    libevdev_set_name(evdev, deviceName);
    // Marked like the trackpads' copies, so that neither the touch input nor the keyboard state reads it back.
    const std::string phys = std::string(EvdevDeviceDescription::copyPhysPrefix) + "keyboard";
    libevdev_set_phys(evdev, phys.c_str());
    libevdev_set_id_bustype(evdev, BUS_VIRTUAL);
    libevdev_enable_event_type(evdev, EV_KEY);
    // Every key a settings key code can name, and the modifiers around it.
    for (unsigned code = KEY_ESC; code < BTN_MISC; ++code) {
        libevdev_enable_event_code(evdev, EV_KEY, code, nullptr);
    }
    libevdev_uinput* uinput = nullptr;
    if (const int error = libevdev_uinput_create_from_device(evdev, LIBEVDEV_UINPUT_OPEN_MANAGED, &uinput);
        error != 0) {
        libevdev_free(evdev);
        return std::string("/dev/uinput cannot be written (") + std::strerror(-error) + ")";
    }
    return std::unique_ptr<UinputKeyboardOutput>(new UinputKeyboardOutput(evdev, uinput));
}

UinputKeyboardOutput::UinputKeyboardOutput(libevdev* evdev, libevdev_uinput* uinput) : evdev_(evdev), uinput_(uinput) {}

UinputKeyboardOutput::~UinputKeyboardOutput() {
    libevdev_uinput_destroy(uinput_);
    libevdev_free(evdev_);
}

bool UinputKeyboardOutput::postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) {
    const auto evdev = VirtualKeyCodes::toEvdev(keyCode);
    if (!evdev) {
        return false;
    }
    const EvdevKeyboardState::Keys held = down ? EvdevKeyboardState::held() : EvdevKeyboardState::Keys{};
    bool written = true;
    typing_.post(
        *evdev, flags, down,
        [&held](int code) { return code >= 0 && static_cast<std::size_t>(code) < held.size() && held.test(code); },
        [this, &written](int code, bool press) {
            written = libevdev_uinput_write_event(uinput_, EV_KEY, static_cast<unsigned>(code), press ? 1 : 0) == 0 &&
                      libevdev_uinput_write_event(uinput_, EV_SYN, SYN_REPORT, 0) == 0 && written;
        });
    return written;
}

} // namespace ferlune
