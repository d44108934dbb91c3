#include "ActionKind.h"

#include <algorithm>

namespace ferlune {

std::vector<ActionKind> kindsFor(ActionPlace place) {
    std::vector<ActionKind> kinds;
    for (const ActionKindFacts& row : kindTable::rows) {
        if (row.places.contains(place)) {
            kinds.push_back(row.kind);
        }
    }
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](ActionKind a, ActionKind b) { return facts(a).menuOrder < facts(b).menuOrder; });
    return kinds;
}

const std::vector<ActionKind>& edgeKinds() {
    static const std::vector<ActionKind> kinds = kindsFor(ActionPlace::edge);
    return kinds;
}

const std::vector<ActionKind>& cornerKinds() {
    static const std::vector<ActionKind> kinds = kindsFor(ActionPlace::corner);
    return kinds;
}

std::vector<ActionKind> flickKinds() {
    return kindsFor(ActionPlace::flick);
}

} // namespace ferlune
