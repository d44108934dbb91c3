#include "X11KeyboardOutput.h"

#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Keys/VirtualKeyCodes.h"
#include "Platform/Pointer/EventMarker.h"
#include "Platform/X11/XConnection.h"

#include <X11/extensions/XTest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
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

X11KeyboardOutput::Around X11KeyboardOutput::adjust(int keycode, std::uint64_t flags) {
    char keys[32] = {};
    XQueryKeymap(x_.display(), keys);
    Around around;
    for (const Modifier& m : modifiers) {
        const bool isTheKey = keycode == m.left || keycode == m.right;
        // The key itself is that modifier: its own press carries the flag.
        const bool wanted = (flags & m.flag) != 0 && !isTheKey;
        for (int held : {m.left, m.right}) {
            // A held key that is the one posted goes up first, so that its press is a press.
            if (isDown(keys, held) && (!wanted || held == keycode)) {
                fake(held, false);
                around.released.push_back(held);
            }
        }
        if (wanted && !isDown(keys, m.left) && !isDown(keys, m.right)) {
            fake(m.left, true);
            around.pressed.push_back(m.left);
        }
    }
    if (isDown(keys, keycode) &&
        std::find(around.released.begin(), around.released.end(), keycode) == around.released.end()) {
        fake(keycode, false);
        around.released.push_back(keycode);
    }
    return around;
}

void X11KeyboardOutput::undo(const Around& around) {
    for (auto it = around.pressed.rbegin(); it != around.pressed.rend(); ++it) {
        fake(*it, false);
    }
    for (int held : around.released) {
        fake(held, true);
    }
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
    if (down) {
        if (const auto earlier = down_.find(keycode); earlier != down_.end()) {
            // A press without its release: finish that one first.
            fake(keycode, false);
            undo(earlier->second);
            down_.erase(earlier);
        }
        down_[keycode] = adjust(keycode, flags);
        fake(keycode, true);
    } else if (const auto press = down_.find(keycode); press != down_.end()) {
        fake(keycode, false);
        undo(press->second);
        down_.erase(press);
    }
    // A release whose press was never posted has nothing to release: the key is up, or the user holds it.
    XFlush(display);
    return true;
}

} // namespace ferlune
