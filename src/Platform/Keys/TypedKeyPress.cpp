#include "TypedKeyPress.h"

#include "ModifierFlags.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>

namespace ferlune {
namespace {

struct Modifier {
    std::uint64_t flag;
    int left;
    int right;
};

constexpr std::array modifiers{
    Modifier{ModifierFlags::shift, KEY_LEFTSHIFT, KEY_RIGHTSHIFT},
    Modifier{ModifierFlags::control, KEY_LEFTCTRL, KEY_RIGHTCTRL},
    Modifier{ModifierFlags::option, KEY_LEFTALT, KEY_RIGHTALT},
    Modifier{ModifierFlags::command, KEY_LEFTMETA, KEY_RIGHTMETA},
};

} // namespace

TypedKeyPress::Around TypedKeyPress::adjust(int code, std::uint64_t flags, const Held& held, const Post& post) {
    Around around;
    for (const Modifier& m : modifiers) {
        const bool isTheKey = code == m.left || code == m.right;
        // The key itself is that modifier: its own press carries the flag.
        const bool wanted = (flags & m.flag) != 0 && !isTheKey;
        const bool leftHeld = held(m.left);
        const bool rightHeld = held(m.right);
        for (const auto& [key, isHeld] : {std::pair{m.left, leftHeld}, std::pair{m.right, rightHeld}}) {
            // A held key that is the one posted goes up first, so that its press is a press.
            if (isHeld && (!wanted || key == code)) {
                post(key, false);
                around.released.push_back(key);
            }
        }
        if (wanted && !leftHeld && !rightHeld) {
            post(m.left, true);
            around.pressed.push_back(m.left);
        }
    }
    if (held(code) && std::find(around.released.begin(), around.released.end(), code) == around.released.end()) {
        post(code, false);
        around.released.push_back(code);
    }
    return around;
}

void TypedKeyPress::undo(const Around& around, const Post& post) {
    for (auto it = around.pressed.rbegin(); it != around.pressed.rend(); ++it) {
        post(*it, false);
    }
    for (int held : around.released) {
        post(held, true);
    }
}

void TypedKeyPress::post(int code, std::uint64_t flags, bool down, const Held& held, const Post& post) {
    if (down) {
        if (const auto earlier = down_.find(code); earlier != down_.end()) {
            // A press without its release: finish that one first.
            post(code, false);
            undo(earlier->second, post);
            down_.erase(earlier);
        }
        down_[code] = adjust(code, flags, held, post);
        post(code, true);
    } else if (const auto press = down_.find(code); press != down_.end()) {
        post(code, false);
        undo(press->second, post);
        down_.erase(press);
    }
    // A release whose press was never posted has nothing to release: the key is up, or the user holds it.
}

} // namespace ferlune
