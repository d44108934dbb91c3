#pragma once

#include "GestureCore/Edge.h"
#include "GestureCore/EngineNote.h"
#include "GestureCore/TouchPoint.h"

#include <optional>
#include <vector>

namespace ferlune {

// What the live monitor and the trackpad drawings show of the latest frame.
struct LiveSnapshot {
    // The surface assumed before any trackpad was seen, mm.
    static constexpr double defaultWidth = 124.8;
    static constexpr double defaultHeight = 76.8;

    std::vector<TouchPoint> touches;
    EngineNote note = EngineNote::idle;
    double width = defaultWidth; // mm
    double height = defaultHeight;
    // The sliding edge while a slide is under way.
    std::optional<Edge> activeEdge;
    // The frame came from a trackpad that is not built in.
    bool external = false;

    friend bool operator==(const LiveSnapshot&, const LiveSnapshot&) = default;
};

} // namespace ferlune
