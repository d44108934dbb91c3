#include "X11KeyboardLayout.h"

#include "Platform/Keys/VirtualKeyCodes.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace ferlune {
namespace {

template <typename T, void (*Free)(T*)> struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Context = std::unique_ptr<xkb_context, Freer<xkb_context, xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Freer<xkb_keymap, xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Freer<xkb_state, xkb_state_unref>>;

bool isKeypadSym(xkb_keysym_t sym) {
    return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal;
}

} // namespace

void X11KeyboardLayout::Disconnect::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

std::unique_ptr<X11KeyboardLayout> X11KeyboardLayout::open(const char* displayName) {
    xcb_connection_t* connection = xcb_connect(displayName, nullptr);
    std::unique_ptr<X11KeyboardLayout> layout(new X11KeyboardLayout(connection));
    if (xcb_connection_has_error(connection) != 0) {
        return nullptr;
    }
    if (xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 0) {
        return nullptr;
    }
    return layout;
}

X11KeyboardLayout::X11KeyboardLayout(xcb_connection_t* connection) : connection_(connection) {}

X11KeyboardLayout::~X11KeyboardLayout() = default;

std::optional<std::map<int, std::string>> X11KeyboardLayout::levelZeroText() {
    xcb_connection_t* connection = connection_.get();
    if (xcb_connection_has_error(connection) != 0) {
        return std::nullopt;
    }
    std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (device < 0 || !context) {
        return std::nullopt;
    }
    Keymap keymap(xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return std::nullopt;
    }
    // The state carries the active group, i.e. the layout the user switched to.
    State state(xkb_x11_state_new_from_device(keymap.get(), connection, device));
    if (!state) {
        return std::nullopt;
    }
    std::map<int, std::string> text;
    for (std::uint16_t code = 0; code <= VirtualKeyCodes::maxKeyCode; ++code) {
        auto evdev = VirtualKeyCodes::toEvdev(code);
        if (!evdev) {
            continue;
        }
        xkb_keycode_t key = static_cast<xkb_keycode_t>(*evdev + 8);
        xkb_layout_index_t group = xkb_state_key_get_layout(state.get(), key);
        if (group == XKB_LAYOUT_INVALID) {
            continue;
        }
        const xkb_keysym_t* syms = nullptr;
        int count = xkb_keymap_key_get_syms_by_level(keymap.get(), key, group, 0, &syms);
        if (count != 1 || isKeypadSym(syms[0])) {
            continue;
        }
        char utf8[8] = {};
        int length = xkb_keysym_to_utf8(syms[0], utf8, sizeof utf8);
        // 0: no character (dead keys, modifiers); -1: buffer too small, which cannot happen for one keysym.
        if (length > 1) {
            text[*evdev] = std::string(utf8, static_cast<std::size_t>(length - 1));
        }
    }
    return text;
}

} // namespace ferlune
