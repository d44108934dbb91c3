#pragma once

#include "GestureCore/EngineEvent.h"

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace ferlune {

// The gestures' say over what the compositor sees of a grabbed trackpad, where the pointer can be held no other way
// (a Wayland session): the trackpad is grabbed and a copy of it, fed through a TouchCopyFilter, stands in for it.
// Touch queue only, and nothing here waits.
class TouchCopyControl {
public:
    virtual ~TouchCopyControl() = default;

    // The gesture engine's verdict on the frame of device `ref` just assembled (its events, and until when a
    // corner touch may still become a double tap); the frame's own events reach the copy after it.
    virtual void follow(const std::string& ref, std::span<const EngineEvent> events,
                        std::optional<double> clickHoldDeadline) = 0;
    // A gesture was cancelled or reset: the copy gets the fingers back and whatever waited.
    virtual void releaseEverything() = 0;
    // Why no copy stands in for the trackpads (no write access to /dev/uinput ...); none while they do.
    virtual std::optional<std::string> problem() const = 0;

    // Called on the touch queue when a button pressed during a hold ended it: the gesture that held is cancelled.
    std::function<void()> onClickDuringHold;
    // Called when problem() may have changed: on the touch queue when a copy stops standing in for its trackpad,
    // and on the thread that opens the trackpads after each opening.
    std::function<void()> onProblemChange;
};

} // namespace ferlune
