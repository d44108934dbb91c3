#pragma once

#include "Platform/Keys/KeyboardLayout.h"
#include "Platform/Keys/KeyboardOutput.h"

#include <vector>

namespace ferlune {

// The simulated keyboard: records posted keys and answers layout lookups from a table (US layout by default).
class SimKeyboard final : public KeyboardOutput, public KeyboardLayout {
public:
    struct Posted {
        std::uint16_t keyCode;
        std::uint64_t flags;
        bool down;
        friend bool operator==(const Posted&, const Posted&) = default;
    };

    SimKeyboard();

    bool postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) override;
    std::optional<std::map<int, std::string>> levelZeroText() override;

    std::vector<Posted> posted;
    // evdev code -> text at level 0.
    std::map<int, std::string> layout;
    int layoutReads = 0;
    // Failure switches.
    bool failDown = false;
    bool failUp = false;
    bool layoutUnreadable = false;
};

} // namespace ferlune
