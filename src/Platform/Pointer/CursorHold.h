#pragma once

#include "Point.h"

#include <optional>

namespace ferlune {

class PointerControl;

// Freezes the pointer while a finger slides along the rim, and puts it back afterwards. The event arbiter owns it
// and feeds it the movement it absorbs; the coordinator pins, hides and releases it. Main thread.
class CursorHold {
public:
    explicit CursorHold(PointerControl& pointer) : pointer_(pointer) {}
    ~CursorHold();

    CursorHold(const CursorHold&) = delete;
    CursorHold& operator=(const CursorHold&) = delete;

    // Holds the pointer at `at`; while already pinned, keeps the first anchor and the movement absorbed so far.
    void pin(Point at);
    // Warps to the anchor and hides the pointer, when pinned and not yet hidden.
    void hideCursor();
    // Lets the pointer go: back at the anchor, or with `restoreMovement` where the absorbed movement would have
    // taken it, kept on the screens. Shows the pointer when this hold hid it.
    void unpin(bool restoreMovement);
    // Movement swallowed while pinned, in pixels.
    void absorb(double dx, double dy);
    // Puts the pointer back at the anchor (the arbiter does this after each swallowed movement).
    void warpToAnchor();

    bool isPinned() const { return pinned_; }
    bool isHidden() const { return hidden_; }
    Point anchor() const { return anchor_; }
    Point absorbed() const { return absorbed_; }

private:
    Point restoredTarget() const;

    PointerControl& pointer_;
    bool pinned_ = false;
    bool hidden_ = false;
    Point anchor_;
    Point absorbed_;
    // Asked once, on first use.
    std::optional<bool> canHideInBackground_;
};

} // namespace ferlune
