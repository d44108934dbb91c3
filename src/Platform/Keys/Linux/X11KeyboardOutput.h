#pragma once

#include "Platform/Keys/KeyboardOutput.h"

namespace ferlune {

class EventMarker;
class XConnection;

// Posts keys through XTest to the focused window. Modifiers the user holds are released around the posted key
// and pressed again after it, and missing ones pressed for it, so that the key carries exactly its own flags.
class X11KeyboardOutput final : public KeyboardOutput {
public:
    X11KeyboardOutput(XConnection& x, EventMarker& marker);

    bool postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) override;

private:
    void fake(int keycode, bool press);

    XConnection& x_;
    EventMarker& marker_;
};

} // namespace ferlune
