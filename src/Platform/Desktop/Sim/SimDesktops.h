#pragma once

#include "Platform/Desktop/Desktops.h"

#include <vector>

namespace ferlune {

// A row of `count` desktops; every switch is recorded.
class SimDesktops final : public Desktops {
public:
    bool step(bool next) override { return switchTo(currentDesktop + (next ? 1 : -1)); }
    std::optional<int> current() override { return currentDesktop; }
    int count() override { return desktopCount; }
    bool switchTo(int index) override {
        if (index < 0 || index >= desktopCount) {
            return false;
        }
        currentDesktop = index;
        switches.push_back(index);
        return true;
    }

    int desktopCount = 4;
    int currentDesktop = 0;
    std::vector<int> switches;
};

} // namespace ferlune
