#include "KeyLayout.h"

#include "KeyboardLayout.h"
#include "VirtualKeyCodes.h"

namespace ferlune::KeyLayout {

std::optional<std::uint16_t> keyCode(std::string_view text, KeyboardLayout& layout) {
    auto keys = layout.levelZeroText();
    if (!keys || text.empty()) {
        return std::nullopt;
    }
    for (std::uint16_t code = 0; code <= VirtualKeyCodes::maxKeyCode; ++code) {
        auto evdev = VirtualKeyCodes::toEvdev(code);
        if (!evdev || VirtualKeyCodes::isKeypad(code)) {
            continue;
        }
        auto typed = keys->find(*evdev);
        if (typed != keys->end() && typed->second == text) {
            return code;
        }
    }
    return std::nullopt;
}

} // namespace ferlune::KeyLayout
