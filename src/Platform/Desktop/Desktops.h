#pragma once

#include <optional>

namespace ferlune {

// The desktop's virtual desktops, numbered 0 ... count() - 1 in the order the window manager steps through them.
// Main thread.
class Desktops {
public:
    virtual ~Desktops() = default;

    // Switches to the next (or previous) desktop. At the last (or first) one nothing happens. False when nothing
    // changed.
    virtual bool step(bool next) = 0;
    // The desktop shown now; none when the window manager does not say.
    virtual std::optional<int> current() = 0;
    // 0 when the window manager does not say.
    virtual int count() = 0;
    // Asks for desktop `index`; false when there is no such desktop or the request could not be made.
    virtual bool switchTo(int index) = 0;
};

} // namespace ferlune
