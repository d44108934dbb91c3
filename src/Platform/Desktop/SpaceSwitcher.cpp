#include "SpaceSwitcher.h"

#include "Desktops.h"

#include <cstdlib>
#include <vector>

namespace ferlune {

SpaceSwitcher::SpaceSwitcher(Windows& windows, Desktops& desktops) : windows_(windows), desktops_(desktops) {}

SpaceSwitcher::Belongs SpaceSwitcher::ownedBy(std::int64_t pid) {
    return [this, pid](Windows::Id window) { return windows_.ownerPid(window) == pid; };
}

bool SpaceSwitcher::counts(Windows::Id window, const Belongs& belongs) {
    if (!windows_.isNormal(window) || !belongs(window)) {
        return false;
    }
    const auto frame = windows_.frame(window);
    return frame && frame->width > minimumWidth;
}

int SpaceSwitcher::movesToReach(std::int64_t pid) {
    return movesToReach(ownedBy(pid));
}

int SpaceSwitcher::movesToReach(const Belongs& belongs) {
    const auto current = desktops_.current();
    const int count = desktops_.count();
    if (!current || *current < 0 || *current >= count) {
        return 0;
    }
    // Top-most window first, as the windows are found in front-to-back order.
    std::vector<int> spaces;
    const auto all = windows_.list();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!counts(*it, belongs)) {
            continue;
        }
        const auto desktop = windows_.desktop(*it);
        if (!desktop) {
            continue;
        }
        const int space = *desktop == Windows::allDesktops ? *current : *desktop;
        if (space == *current) {
            return 0;
        }
        spaces.push_back(space);
    }
    std::optional<int> target;
    for (const int space : spaces) {
        if (space < 0 || space >= count) {
            continue;
        }
        if (!target || std::abs(space - *current) < std::abs(*target - *current)) {
            target = space;
        }
    }
    return target ? *target - *current : 0;
}

double SpaceSwitcher::move(int steps) {
    if (steps == 0) {
        return 0;
    }
    if (const auto current = desktops_.current()) {
        desktops_.switchTo(*current + steps);
    }
    return std::abs(steps) * waitPerStep + settleWait;
}

std::optional<Windows::Id> SpaceSwitcher::windowToActivate(std::int64_t pid) {
    return windowToActivate(ownedBy(pid));
}

std::optional<Windows::Id> SpaceSwitcher::windowToActivate(const Belongs& belongs) {
    const auto current = desktops_.current();
    const auto all = windows_.list();
    std::optional<Windows::Id> elsewhere;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!windows_.isNormal(*it) || !belongs(*it)) {
            continue;
        }
        const auto desktop = windows_.desktop(*it);
        if (!current || !desktop || *desktop == *current || *desktop == Windows::allDesktops) {
            return *it;
        }
        if (!elsewhere) {
            elsewhere = *it;
        }
    }
    return elsewhere;
}

} // namespace ferlune
