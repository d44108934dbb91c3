#pragma once

#include "Rect.h"

#include <optional>

namespace ferlune {

// Geometry of the window-half commands: where a window goes, and whether to move it, put it back, or leave it.
namespace WindowLayout {

enum class Placement { leftHalf, rightHalf, fill };

struct Decision {
    enum class Kind { move, restore, nothing };

    Kind kind = Kind::nothing;
    Rect frame; // move: the goal; restore: the earlier frame; nothing: unused

    static Decision move(Rect goal) { return {Kind::move, goal}; }
    static Decision restore(Rect saved) { return {Kind::restore, saved}; }
    static Decision nothing() { return {Kind::nothing, {}}; }

    friend bool operator==(const Decision&, const Decision&) = default;
};

// The program's last placement of a window: the frame it aimed at and the frame the window actually took.
struct LastPlacement {
    Rect goal;
    Rect result;
};

// A window within this many points of a goal counts as placed there; windows often refuse an exact size.
inline constexpr double placementTolerance = 4;

// The frame of `placement` within the usable area `visible`; the right half takes the odd point.
Rect target(Placement placement, Rect visible);

// Bottom-left-origin screen coordinates to the top-left-origin ones of the window system.
Rect axRect(Rect bottomLeft, double mainScreenHeight);

// Each of origin and size differs by at most `tolerance` (a difference equal to it counts as equal).
bool roughlyEqual(Rect a, Rect b, double tolerance);

Decision decide(Placement placement, Rect current, Rect visible, std::optional<Rect> saved,
                std::optional<LastPlacement> lastPlaced);

} // namespace WindowLayout

} // namespace ferlune
