#include "X11KeyboardOutput.h"

#include "Platform/Keys/VirtualKeyCodes.h"
#include "Platform/Pointer/EventMarker.h"
#include "Platform/X11/XConnection.h"

#include <X11/extensions/XTest.h>

namespace ferlune {
namespace {

// X keycodes are evdev codes shifted by 8 (the xf86-input-evdev and libinput convention).
constexpr int xKeycode(int evdev) {
    return evdev + 8;
}

bool isDown(const char (&keys)[32], int keycode) {
    return (static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1;
}

} // namespace

X11KeyboardOutput::X11KeyboardOutput(XConnection& x, EventMarker& marker) : x_(x), marker_(marker) {
    if (x_.hasXTest()) {
        // Keep posting while another client grabs the server.
        XTestGrabControl(x_.display(), True);
    }
}

void X11KeyboardOutput::fake(int keycode, bool press) {
    marker_.notePosted(press ? EventMarker::Kind::keyDown : EventMarker::Kind::keyUp, keycode);
    XTestFakeKeyEvent(x_.display(), static_cast<unsigned>(keycode), press ? True : False, CurrentTime);
}

bool X11KeyboardOutput::postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) {
    auto evdev = VirtualKeyCodes::toEvdev(keyCode);
    if (!evdev || !x_.hasXTest()) {
        return false;
    }
    Display* display = x_.display();
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    const int keycode = xKeycode(*evdev);
    if (keycode < minKeycode || keycode > maxKeycode) {
        return false;
    }
    // The keyboard as it is before the press; a release needs none of it.
    char keys[32] = {};
    if (down) {
        XQueryKeymap(display, keys);
    }
    typing_.post(
        *evdev, flags, down, [&keys](int code) { return isDown(keys, xKeycode(code)); },
        [this](int code, bool press) { fake(xKeycode(code), press); });
    XFlush(display);
    return true;
}

} // namespace ferlune
