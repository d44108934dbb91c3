#pragma once

#include <cmath>

namespace ferlune {

// A screen rectangle in points: origin and size, in whichever coordinate system the caller uses.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr double minX() const { return x; }
    constexpr double minY() const { return y; }
    constexpr double maxX() const { return x + width; }
    constexpr double maxY() const { return y + height; }

    // The smallest rectangle with whole-number origin and size that contains this one.
    Rect integral() const {
        double left = std::floor(minX());
        double bottom = std::floor(minY());
        return Rect{left, bottom, std::ceil(maxX()) - left, std::ceil(maxY()) - bottom};
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace ferlune
