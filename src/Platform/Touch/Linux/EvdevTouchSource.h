#pragma once

#include "EvdevReader.h"
#include "Platform/Touch/TouchDeviceSource.h"

#include <memory>
#include <mutex>

namespace ferlune {

// Trackpads from evdev: udev finds the touchpads (ID_INPUT_TOUCHPAD, which leaves out mice and touchscreens that
// also report touches), libevdev tells their axes, and they are read without grabbing, so the desktop keeps using
// them as usual. The open devices are read on the touch queue's own thread (see EvdevReader): frames are handed
// over there, with the contacts of resting fingers repeated.
class EvdevTouchSource final : public TouchDeviceSource {
public:
    explicit EvdevTouchSource(PollingQueue& queue);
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

private:
    PollingQueue& queue_;
    std::mutex mutex_;
    std::unique_ptr<EvdevReader> reader_;
};

} // namespace ferlune
