#pragma once

#include "GestureCore/Corner.h"
#include "GestureCore/Edge.h"
#include "GestureCore/Uuid.h"

#include <variant>

namespace ferlune {

// A practice gesture seen while the tutorial runs, in place of its action.
struct TutorialEvent {
    struct Step {
        Edge edge = Edge::left;
        bool fine = false;
        friend bool operator==(const Step&, const Step&) = default;
    };
    struct DoubleTap {
        Corner corner = Corner::topLeft;
        friend bool operator==(const DoubleTap&, const DoubleTap&) = default;
    };
    using Kind = std::variant<Step, DoubleTap>;

    Kind kind = Step{};
    // New for every event, so two equal kinds in a row are still two events.
    Uuid id = Uuid::random();

    friend bool operator==(const TutorialEvent&, const TutorialEvent&) = default;
};

} // namespace ferlune
