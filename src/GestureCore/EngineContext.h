#pragma once

#include "Corner.h"
#include "Edge.h"
#include "EnumMap.h"
#include "EnumSet.h"
#include "Feel.h"
#include "Slot.h"

namespace ferlune {

// What the engine needs to know of the settings and the device for one frame. Built for every frame, so every
// member is stored inline and copying it never allocates.
struct EngineContext {
    // Largest surface side in mm that a context may give: far beyond any trackpad, and small enough that a slide
    // across it stays a bounded number of steps.
    static constexpr double maxSurfaceMM = 1000;

    double width = 0;  // surface width in mm
    double height = 0; // surface height in mm
    // Used unchanged: the settings record keeps it clamped.
    Feel feel;
    // A corner outside the set does nothing; an edge outside it cannot slide.
    EnumSet<Slot> activeSlots;
    // Travel per step in mm; an edge without an entry uses feel.levelStepMM.
    EnumMap<Edge, double> stepMM;
    // A new touch is ignored until every finger lifts; a gesture already under way goes on.
    bool blocked = false;
    // Corners on which resting still begins a hold.
    EnumSet<Corner> holdCorners;
    // Edges from which a quick inward movement is a flick.
    EnumSet<Edge> flickEdges;
};

} // namespace ferlune
