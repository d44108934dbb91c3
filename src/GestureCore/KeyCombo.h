#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ferlune {

// A recorded key combination, the parameter of the customKey action. The key code and modifier bits are kept as
// the settings file has them (the backends translate them); `display` is the text shown, kept as recorded.
struct KeyCombo {
    static constexpr std::uint64_t shiftMask = 0x20000;
    static constexpr std::uint64_t controlMask = 0x40000;
    static constexpr std::uint64_t optionMask = 0x80000;
    static constexpr std::uint64_t commandMask = 0x100000;

    std::uint16_t keyCode = 0;
    std::uint64_t modifiers = 0;
    std::string display;

    // Needs all three keys: `keyCode` a whole number 0 ... 65535, `modifiers` a whole number 0 ... 2^64 - 1 and
    // `display` a string. A value out of range or with a fractional part makes the combination unreadable rather
    // than being converted into some other key.
    static std::optional<KeyCombo> fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

} // namespace ferlune

template <> struct std::hash<ferlune::KeyCombo> {
    std::size_t operator()(const ferlune::KeyCombo& combo) const noexcept;
};
