#pragma once

#include "EvdevReader.h"
#include "Platform/Touch/TouchCopyControl.h"
#include "Platform/Touch/TouchDeviceSource.h"

#include <memory>
#include <mutex>

namespace ferlune {

// Trackpads from evdev: udev finds the touchpads (ID_INPUT_TOUCHPAD, which leaves out mice and touchscreens that
// also report touches), libevdev tells their axes, and they are read without grabbing, so the desktop keeps using
// them as usual. The open devices are read on the touch queue's own thread (see EvdevReader): frames are handed
// over there, with the contacts of resting fingers repeated.
//
// Where the pointer can be held no other way (a Wayland session), it is made `withCopies`: each trackpad opened is
// grabbed and a uinput copy of it stands in for it in the compositor (see UinputTrackpadCopy), which the gestures
// steer through copyControl(). A trackpad whose copy cannot be made is read as before, and problem() says why.
class EvdevTouchSource final : public TouchDeviceSource, public TouchCopyControl {
public:
    enum class Copies { none, withCopies };

    explicit EvdevTouchSource(PollingQueue& queue, Copies copies = Copies::none);
    ~EvdevTouchSource() override;

    EvdevTouchSource(const EvdevTouchSource&) = delete;
    EvdevTouchSource& operator=(const EvdevTouchSource&) = delete;

    // The queue it is given is the touch queue.
    bool readsOnTouchQueue() const override { return true; }
    bool isAvailable() override;
    std::optional<std::vector<TouchDeviceCandidate>> enumerate() override;
    std::vector<std::string> open(const std::vector<TouchDevice>& devices, FrameHandler handler,
                                  LostHandler lost) override;
    void close() override;
    TouchCopyControl* copyControl() override { return copies_ == Copies::withCopies ? this : nullptr; }

    void follow(const std::string& ref, std::span<const EngineEvent> events,
                std::optional<double> clickHoldDeadline) override;
    void releaseEverything() override;
    std::optional<std::string> problem() const override;

private:
    EvdevReader* reader();

    PollingQueue& queue_;
    const Copies copies_;
    mutable std::mutex mutex_;
    std::unique_ptr<EvdevReader> reader_;
    // Why the last open made no copy of some trackpad.
    std::optional<std::string> openProblem_;
};

} // namespace ferlune
