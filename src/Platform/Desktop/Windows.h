#pragma once

#include "GestureCore/Rect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ferlune {

// The desktop's managed windows and its screens, as the window manager sees them. Rectangles are in desktop
// coordinates: origin at the top left of the whole desktop, y growing downward. Main thread.
class Windows {
public:
    using Id = std::uint64_t;

    // desktop() of a window shown on every desktop.
    static constexpr int allDesktops = -1;

    struct State {
        // Maximized in either direction.
        bool maximized = false;
        bool fullScreen = false;
        // Iconified.
        bool hidden = false;

        friend bool operator==(const State&, const State&) = default;
    };

    struct Screen {
        Rect frame;
        // The frame less the space docks and panels keep for themselves.
        Rect visible;

        friend bool operator==(const Screen&, const Screen&) = default;
    };

    virtual ~Windows() = default;

    // Every managed window, bottom-most first.
    virtual std::vector<Id> list() = 0;
    virtual std::optional<Id> active() = 0;
    // The process that owns the window; none when it does not say.
    virtual std::optional<std::int64_t> ownerPid(Id window) = 0;
    // An ordinary application window (no dock, panel, menu or dialog).
    virtual bool isNormal(Id window) = 0;
    // The desktop the window lives on, allDesktops, or none when unknown.
    virtual std::optional<int> desktop(Id window) = 0;
    // The window's outer frame, its decorations included; none when it cannot be read (the window is gone).
    virtual std::optional<Rect> frame(Id window) = 0;
    virtual State state(Id window) = 0;
    // Asks for the outer frame to become `frame`, leaving the maximized states first, and returns once the window
    // manager answered or after a short wait. False when the request could not be made.
    virtual bool moveResize(Id window, Rect frame) = 0;
    // Asks for the window to be maximized in both directions.
    virtual bool maximize(Id window) = 0;
    // Raises and focuses the window, restoring it when iconified; the window manager may switch desktops to it.
    virtual bool activate(Id window) = 0;
    virtual bool iconify(Id window) = 0;
    // Whether the desktop is shown with every window put aside; none when the window manager does not say.
    virtual std::optional<bool> showingDesktop() = 0;
    virtual bool setShowingDesktop(bool showing) = 0;
    // The monitors, the primary one first.
    virtual std::vector<Screen> screens() = 0;
};

} // namespace ferlune
