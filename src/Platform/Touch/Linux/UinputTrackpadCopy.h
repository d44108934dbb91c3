#pragma once

#include "EvdevDeviceDescription.h"
#include "Platform/Touch/TouchCopyFilter.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

struct libevdev;
struct libevdev_uinput;

namespace ferlune {

// A uinput copy of one trackpad (same name, ids, bus and axes, so that the compositor's device quirks and
// disable-while-typing still match it), fed what its TouchCopyFilter lets through, with the trackpad grabbed
// (EVIOCGRAB) so that only the copy reaches the compositor. The grab starts only once the copy exists, at a moment
// when no finger and no button is down; it ends at once when a write to the copy fails, and with this object (a
// crash ends it too: the kernel drops a grab with its descriptor), so the user's trackpad never goes dead.
//
// Thin by design: the decisions are the filter's. It cannot run on machines without /dev/uinput; the filter is
// tested on recordings instead. Touch queue only.
class UinputTrackpadCopy {
public:
    // The phys of every copy begins with this: enumeration never takes a copy for a trackpad.
    static constexpr std::string_view physPrefix = EvdevDeviceDescription::copyPhysPrefix;

    // A copy of the device open at `fd` (borrowed: it must outlive the copy); on failure why it cannot be made.
    static std::variant<std::unique_ptr<UinputTrackpadCopy>, std::string> create(int fd, int slotCount);
    ~UinputTrackpadCopy();

    UinputTrackpadCopy(const UinputTrackpadCopy&) = delete;
    UinputTrackpadCopy& operator=(const UinputTrackpadCopy&) = delete;

    void follow(std::span<const EngineEvent> events, std::optional<double> clickHoldDeadline);
    // One frame of the device's events, up to and including its SYN_REPORT. True when a click ended a hold.
    bool frame(std::span<const TouchCopyFilter::Event> events);
    // After SYN_DROPPED, once the stream is whole again.
    void resyncFromKernel();
    void expire(double now);
    void releaseEverything();
    // After the verdict on a frame that brought no events of the device's (a resting finger's repeat).
    void settle();
    // When the frames waiting behind a corner touch are due, in seconds of CLOCK_MONOTONIC.
    std::optional<double> deadline() const { return filter_.holdBackDeadline(); }
    // Why the copy stopped standing in for the trackpad; none while it does.
    const std::optional<std::string>& problem() const { return problem_; }

private:
    UinputTrackpadCopy(int fd, int slotCount, libevdev* evdev, libevdev_uinput* uinput);

    void flush();
    void tryGrab();
    void giveUp(std::string why);

    int fd_;
    libevdev* evdev_;
    libevdev_uinput* uinput_;
    TouchCopyFilter filter_;
    TouchCopyFilter::Events out_;
    std::optional<std::string> problem_;
};

} // namespace ferlune
