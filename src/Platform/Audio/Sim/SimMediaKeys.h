#pragma once

#include "Platform/Audio/MediaKeys.h"

#include <vector>

namespace ferlune {

// Records every media key press.
class SimMediaKeys final : public MediaKeys {
public:
    struct Press {
        MediaKey key;
        bool fine;
        friend bool operator==(const Press&, const Press&) = default;
    };

    void press(MediaKey key, bool fine) override { presses.push_back({key, fine}); }

    std::vector<Press> presses;
};

} // namespace ferlune
