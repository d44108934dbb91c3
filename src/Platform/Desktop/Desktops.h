#pragma once

namespace ferlune {

// The desktop's virtual desktops, as a slide steps through them. Main thread.
class Desktops {
public:
    virtual ~Desktops() = default;

    // Switches to the next (or previous) desktop. At the last (or first) one nothing happens. False when nothing
    // changed.
    virtual bool step(bool next) = 0;
};

} // namespace ferlune
