#pragma once

namespace ferlune {

// A position on the desktop in pixels: X11 root-window coordinates, origin at the top left of the whole desktop.
struct Point {
    double x = 0;
    double y = 0;

    friend constexpr bool operator==(const Point&, const Point&) = default;
};

} // namespace ferlune
