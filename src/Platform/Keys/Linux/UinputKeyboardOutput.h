#pragma once

#include "Platform/Keys/KeyboardOutput.h"
#include "Platform/Keys/TypedKeyPress.h"

#include <memory>
#include <string>
#include <variant>

struct libevdev;
struct libevdev_uinput;

namespace ferlune {

// Posts keys through a uinput keyboard of the program's own, where no X server takes posted keys for the desktop (a
// Wayland session): the compositor reads it like any keyboard, so keys go to the focused window with the user's
// layout, as settings key codes name key positions. Typed as a user would (TypedKeyPress), from the keys held on the
// real keyboards. Needs /dev/uinput writable (the uaccess rule) and cannot run where there is none.
class UinputKeyboardOutput final : public KeyboardOutput {
public:
    // The keyboard's name, as the compositor lists it.
    static constexpr const char* deviceName = "Ferlune virtual keyboard";

    // Made at start: the compositor takes a moment to open a new keyboard, and keys sent before are lost. On
    // failure why it cannot be made.
    static std::variant<std::unique_ptr<UinputKeyboardOutput>, std::string> create();
    ~UinputKeyboardOutput() override;

    UinputKeyboardOutput(const UinputKeyboardOutput&) = delete;
    UinputKeyboardOutput& operator=(const UinputKeyboardOutput&) = delete;

    bool postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) override;

private:
    UinputKeyboardOutput(libevdev* evdev, libevdev_uinput* uinput);

    libevdev* evdev_;
    libevdev_uinput* uinput_;
    TypedKeyPress typing_;
};

} // namespace ferlune
