#include "SimKeyboard.h"

#include <linux/input-event-codes.h>

namespace ferlune {

SimKeyboard::SimKeyboard() {
    const char* letters = "qwertyuiop";
    for (int i = 0; i < 10; ++i) {
        layout[KEY_Q + i] = std::string(1, letters[i]);
    }
    const char* home = "asdfghjkl";
    for (int i = 0; i < 9; ++i) {
        layout[KEY_A + i] = std::string(1, home[i]);
    }
    const char* bottom = "zxcvbnm";
    for (int i = 0; i < 7; ++i) {
        layout[KEY_Z + i] = std::string(1, bottom[i]);
    }
    const char* digits = "1234567890";
    for (int i = 0; i < 10; ++i) {
        layout[KEY_1 + i] = std::string(1, digits[i]);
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
