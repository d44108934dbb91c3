#pragma once

#include "Platform/Desktop/Desktops.h"

#include <vector>

namespace ferlune {

// A row of `count` desktops; every switch is recorded.
class SimDesktops final : public Desktops {
public:
    bool step(bool next) override {
        const int target = current + (next ? 1 : -1);
        if (target < 0 || target >= count) {
            return false;
        }
        current = target;
        switches.push_back(target);
        return true;
    }

    int count = 4;
    int current = 0;
    std::vector<int> switches;
};

} // namespace ferlune
