#pragma once

#include "Platform/Audio/MediaKeys.h"

#include <vector>

namespace ferlune {

// Records every media key press.
class SimMediaKeys final : public MediaKeys {
public:
    void press(MediaKey key) override { presses.push_back(key); }

    std::vector<MediaKey> presses;
};

} // namespace ferlune
