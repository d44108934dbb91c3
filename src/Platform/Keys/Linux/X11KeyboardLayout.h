#pragma once

#include "Platform/Keys/KeyboardLayout.h"

#include <memory>

struct xcb_connection_t;

namespace ferlune {

// The X server's current keymap through xkbcommon, on a connection of its own. Keypad keysyms are left out.
class X11KeyboardLayout final : public KeyboardLayout {
public:
    // None when there is no X server or it lacks the keyboard extension.
    static std::unique_ptr<X11KeyboardLayout> open(const char* displayName = nullptr);
    ~X11KeyboardLayout() override;

    std::optional<std::map<int, std::string>> levelZeroText() override;

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };
    explicit X11KeyboardLayout(xcb_connection_t* connection);

    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
};

} // namespace ferlune
