#pragma once

#include <cstdint>

namespace ferlune {

// One contact of a frame. Millimetres from the bottom-left corner of the surface, y growing upward.
// majorAxis keeps the touch input's own contact-size unit; the palm threshold compares it unconverted.
struct TouchPoint {
    std::int32_t id = 0;
    double x = 0;
    double y = 0;
    double majorAxis = 0;

    friend bool operator==(const TouchPoint&, const TouchPoint&) = default;
};

} // namespace ferlune
