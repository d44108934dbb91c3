#pragma once

#include <optional>

namespace ferlune {

// The selection of the stepping overlays (favourite applications, clip wheel): each step moves it by one place,
// and it stops at both ends instead of wrapping.
struct AppSwitcherCursor {
    int count = 0;
    std::optional<int> index; // none before the first step

    AppSwitcherCursor(int count, std::optional<int> start);

    // Only the sign of `amount` counts; zero counts as forward. The first step selects the first item, or the
    // last one when stepping backward.
    void step(int amount);

    friend bool operator==(const AppSwitcherCursor&, const AppSwitcherCursor&) = default;
};

} // namespace ferlune
