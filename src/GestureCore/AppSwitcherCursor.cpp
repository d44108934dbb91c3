#include "AppSwitcherCursor.h"

#include <algorithm>

namespace ferlune {

AppSwitcherCursor::AppSwitcherCursor(int count_, std::optional<int> start) : count(count_) {
    if (start && *start >= 0 && *start < count) {
        index = start;
    }
}

void AppSwitcherCursor::step(int amount) {
    if (count <= 0) {
        return;
    }
    if (!index) {
        index = amount < 0 ? count - 1 : 0;
        return;
    }
    index = std::clamp(*index + (amount < 0 ? -1 : 1), 0, count - 1);
}

} // namespace ferlune
