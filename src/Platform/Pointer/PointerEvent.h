#pragma once

#include "Point.h"

#include <cstdint>

namespace ferlune {

// A pointer event as the event arbiter sees it.
struct PointerEvent {
    enum class Type : std::uint8_t {
        mouseMoved,
        leftMouseDragged,
        rightMouseDragged,
        otherMouseDragged,
        scrollWheel,
        leftMouseDown,
        leftMouseUp,
    };

    Type type = Type::mouseMoved;
    // Where the pointer was.
    Point location;
    // Pointer movement in pixels, after acceleration (movement types only).
    double deltaX = 0;
    double deltaY = 0;
    // Posted by this program (EventMarker).
    bool marked = false;
    // The tap only heard of it: it reaches its window whatever the client answers, so it can be neither held nor
    // swallowed (a click while the tap has no hold on the button).
    bool passesAnyway = false;

    bool isLeftButton() const { return type == Type::leftMouseDown || type == Type::leftMouseUp; }

    friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

} // namespace ferlune
