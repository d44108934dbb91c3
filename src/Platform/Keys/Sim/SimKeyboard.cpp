#include "SimKeyboard.h"

#include <linux/input-event-codes.h>

#include <string_view>
#include <utility>

namespace ferlune {

SimKeyboard::SimKeyboard() {
    // Rows of keys whose codes run on without a gap.
    const std::pair<int, std::string_view> rows[] = {
        {KEY_Q, "qwertyuiop"}, {KEY_A, "asdfghjkl"}, {KEY_Z, "zxcvbnm"}, {KEY_1, "1234567890"}};
    for (const auto& [first, keys] : rows) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            layout[first + static_cast<int>(i)] = std::string(1, keys[i]);
        }
    }
    layout[KEY_MINUS] = "-";
    layout[KEY_EQUAL] = "=";
    layout[KEY_COMMA] = ",";
    layout[KEY_DOT] = ".";
    layout[KEY_SLASH] = "/";
    layout[KEY_SPACE] = " ";
    layout[KEY_KPPLUS] = "+";
    layout[KEY_KPMINUS] = "-";
    layout[KEY_KPEQUAL] = "=";
}

bool SimKeyboard::postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) {
    if ((down && failDown) || (!down && failUp)) {
        return false;
    }
    posted.push_back({keyCode, flags, down});
    return true;
}

std::optional<std::map<int, std::string>> SimKeyboard::levelZeroText() {
    ++layoutReads;
    if (layoutUnreadable) {
        return std::nullopt;
    }
    return layout;
}

} // namespace ferlune
