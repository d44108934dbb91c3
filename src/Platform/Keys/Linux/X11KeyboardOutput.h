#pragma once

#include "Platform/Keys/KeyboardOutput.h"
#include "Platform/Keys/TypedKeyPress.h"

namespace ferlune {

class EventMarker;
class XConnection;

// Posts keys through XTest to the focused window, as a user would type them (see TypedKeyPress), from the keys the
// X server says are held.
class X11KeyboardOutput final : public KeyboardOutput {
public:
    X11KeyboardOutput(XConnection& x, EventMarker& marker);

    bool postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) override;

private:
    void fake(int keycode, bool press);

    XConnection& x_;
    EventMarker& marker_;
    TypedKeyPress typing_;
};

} // namespace ferlune
