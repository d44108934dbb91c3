#include "X11KeyboardOutput.h"

#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Keys/VirtualKeyCodes.h"
#include "Platform/Pointer/EventMarker.h"
#include "Platform/X11/XConnection.h"

#include <X11/extensions/XTest.h>
#include <linux/input-event-codes.h>

#include <array>
#include <vector>

namespace ferlune {
namespace {

// X keycodes are evdev codes shifted by 8 (the xf86-input-evdev and libinput convention).
constexpr int xKeycode(int evdev) {
    return evdev + 8;
}

struct Modifier {
    std::uint64_t flag;
    int left;
    int right;
};

constexpr std::array modifiers{
    Modifier{ModifierFlags::shift, xKeycode(KEY_LEFTSHIFT), xKeycode(KEY_RIGHTSHIFT)},
    Modifier{ModifierFlags::control, xKeycode(KEY_LEFTCTRL), xKeycode(KEY_RIGHTCTRL)},
    Modifier{ModifierFlags::option, xKeycode(KEY_LEFTALT), xKeycode(KEY_RIGHTALT)},
    Modifier{ModifierFlags::command, xKeycode(KEY_LEFTMETA), xKeycode(KEY_RIGHTMETA)},
};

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
    int keycode = xKeycode(*evdev);
    if (keycode < minKeycode || keycode > maxKeycode) {
        return false;
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);

    std::vector<int> released;
    std::vector<int> pressed;
    for (const Modifier& m : modifiers) {
        bool wanted = (flags & m.flag) != 0;
        bool leftDown = isDown(keys, m.left);
        bool rightDown = isDown(keys, m.right);
        if (!wanted) {
            for (int held : {m.left, m.right}) {
                if (isDown(keys, held)) {
                    fake(held, false);
                    released.push_back(held);
                }
            }
        } else if (!leftDown && !rightDown) {
            fake(m.left, true);
            pressed.push_back(m.left);
        }
    }
    fake(keycode, down);
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) {
        fake(*it, false);
    }
    for (int held : released) {
        fake(held, true);
    }
    XFlush(display);
    return true;
}

} // namespace ferlune
