#pragma once

#include "Platform/Touch/TouchDeviceSource.h"

#include <memory>
#include <mutex>
#include <thread>

namespace ferlune {

// Trackpads from evdev: udev finds the touchpads (ID_INPUT_TOUCHPAD, which leaves out mice and touchscreens that
// also report touches), libevdev reads them without grabbing, so the desktop keeps using them as usual. One reader
// thread serves every open device.
//
// evdev sends nothing while fingers rest still, but holds and time-outs downstream need frames: while any finger
// is down on a device, its current contacts are sent again every `repeatInterval` seconds.
class EvdevTouchSource final : public TouchDeviceSource {
public:
    static constexpr double repeatInterval = 0.010;

    EvdevTouchSource();
    ~EvdevTouchSource() override;

    EvdevTouchSource(const EvdevTouchSource&) = delete;
    EvdevTouchSource& operator=(const EvdevTouchSource&) = delete;

    bool isAvailable() override;
    std::optional<std::vector<TouchDeviceCandidate>> enumerate() override;
    std::vector<std::string> open(const std::vector<TouchDevice>& devices, FrameHandler handler,
                                  LostHandler lost) override;
    void close() override;

private:
    struct Reader;

    std::mutex mutex_;
    std::unique_ptr<Reader> reader_;
};

} // namespace ferlune
