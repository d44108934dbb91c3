#pragma once

#include "Clip.h"

#include <cstddef>
#include <vector>

namespace ferlune {

// What the clip wheel shows.
struct ClipWheelModel {
    // The cards, favourites first.
    std::vector<Clip> clips;
    // How many leading clips are favourites.
    std::size_t pinnedCount = 0;
    // Index of the focused card; a value outside `clips` focuses none.
    std::size_t selected = 0;
    // The focused clip has just been pasted.
    bool pasted = false;

    friend bool operator==(const ClipWheelModel&, const ClipWheelModel&) = default;
};

} // namespace ferlune
