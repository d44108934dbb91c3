#pragma once

#include <map>
#include <optional>
#include <string>

namespace ferlune {

// The user's current keyboard layout, read anew on every call so a layout switch takes effect at once.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // What each key types without modifiers (level 0 of the active group), keyed by evdev code, as UTF-8. Keys
    // that type nothing (dead keys, modifiers) are left out. None when the layout cannot be read.
    virtual std::optional<std::map<int, std::string>> levelZeroText() = 0;
};

} // namespace ferlune
