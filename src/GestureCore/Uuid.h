#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferlune {

// A 128-bit identifier of profiles and presets. Its text form is the usual 8-4-4-4-12 groups of hexadecimal
// digits; it is always written in upper case, and reading accepts either case.
class Uuid {
public:
    static constexpr std::size_t textLength = 36;

    // A random (version 4) identifier.
    static Uuid random();

    // The identifier written in `text`, or none when it is not exactly 36 characters of hex digits and hyphens
    // in the 8-4-4-4-12 grouping.
    static std::optional<Uuid> parse(std::string_view text);

    std::string string() const;

    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace ferlune
