#pragma once

#include "Platform/Keys/KeyboardOutput.h"

#include <map>
#include <vector>

namespace ferlune {

class EventMarker;
class XConnection;

// Posts keys through XTest to the focused window, as a user would type them: the modifiers the flags ask for go
// down before the key's press and up after its release; modifiers held that the flags do not want are let go
// before the press and held again after the release. A key that is itself a modifier stands for its own flag, so
// a bare modifier is one press and one release. The keyboard ends as it was before the press.
class X11KeyboardOutput final : public KeyboardOutput {
public:
    X11KeyboardOutput(XConnection& x, EventMarker& marker);

    bool postKey(std::uint16_t keyCode, std::uint64_t flags, bool down) override;

private:
    // What a press changed around its key, undone at its release.
    struct Around {
        std::vector<int> pressed;
        std::vector<int> released;
    };

    void fake(int keycode, bool press);
    // Brings the modifiers to what `flags` ask for around `keycode`, from the keyboard as it is now.
    Around adjust(int keycode, std::uint64_t flags);
    void undo(const Around& around);

    XConnection& x_;
    EventMarker& marker_;
    // Keys pressed and not yet released, with what their press changed.
    std::map<int, Around> down_;
};

} // namespace ferlune
