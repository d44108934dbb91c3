#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace ferlune {

// The reacting part of one edge, as fractions of its usable length (the stretch between its two corner bands).
// 0 is the end next to the corner with the smaller coordinate (bottom of a side edge, left of top and bottom).
struct ActiveArea {
    double start = 0;
    double end = 1;

    // Both bounds brought into 0 ... 1, then swapped when start exceeds end.
    ActiveArea normalized() const;

    // Needs both `start` and `end` as numbers; stored as read, not normalised.
    static std::optional<ActiveArea> fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    friend bool operator==(const ActiveArea&, const ActiveArea&) = default;
};

} // namespace ferlune
