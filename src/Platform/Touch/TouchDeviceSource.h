#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class TouchCopyControl;

// One contact as a device reports it, before the touch input checks it. Positions are normalised to the surface:
// x 0 at the left edge and 1 at the right, y 0 at the bottom (near) edge and 1 at the top; a device may report
// values a little outside, which the check tolerates and clamps.
struct RawContact {
    std::int32_t id = 0;
    // Only touching contacts become touch points; the others are skipped without any check.
    bool touching = true;
    double x = 0;
    double y = 0;
    // Contact size in mm along its major axis; 1000 for a contact the device marks as a palm.
    double majorAxis = 0;

    friend bool operator==(const RawContact&, const RawContact&) = default;
};

// Every contact a device reports at one moment; empty when every finger has lifted.
using RawTouchFrame = std::vector<RawContact>;

// A trackpad as the touch input knows it: the source's handle, the surface size and a stable id.
struct TouchDevice {
    // The source's own handle of the device (the evdev node on Linux); frames name their device by it.
    std::string ref;
    double widthMM = 0;
    double heightMM = 0;
    // Stays the same from one enumeration to the next, and across restarts, while the device stays connected.
    std::uint64_t deviceID = 0;
    bool builtIn = false;

    friend bool operator==(const TouchDevice&, const TouchDevice&) = default;
};

// A device found by enumeration, before selection.
struct TouchDeviceCandidate {
    TouchDevice device;
    // Why the device cannot serve as a trackpad whatever its size (not a touchpad, no multitouch slots ...); none
    // when it can.
    std::optional<std::string> unusable;
};

// Where touch devices come from: the evdev nodes on Linux, scripted devices in tests.
class TouchDeviceSource {
public:
    // Called on a thread of the source's own with each frame of an open device.
    using FrameHandler = std::function<void(const std::string& ref, const RawTouchFrame& frame)>;
    // Called on the source's thread when an open device can no longer be read (unplugged, or a read error): it
    // sends nothing more until it is opened again.
    using LostHandler = std::function<void(const std::string& ref)>;

    virtual ~TouchDeviceSource() = default;

    // Whether the handlers are called on the touch queue's own thread, the source reading there: the touch input
    // then hands each frame on at once, with no task.
    virtual bool readsOnTouchQueue() const { return false; }
    // Whether devices can be looked for at all; without it touch input is unavailable.
    virtual bool isAvailable() = 0;
    // Every multitouch device connected now, in a stable order; none when the list cannot be made.
    virtual std::optional<std::vector<TouchDeviceCandidate>> enumerate() = 0;
    // Opens `devices` and delivers their frames to `handler` until close(), and the loss of a device to `lost`.
    // Returns the refs of the devices that opened, in the given order. Replaces any earlier open set.
    virtual std::vector<std::string> open(const std::vector<TouchDevice>& devices, FrameHandler handler,
                                          LostHandler lost) = 0;
    // Closes every open device. When it returns, the handler is not running and is not called again.
    // Never called while the handler runs on the source's thread.
    virtual void close() = 0;
    // Where the source grabs its devices and copies stand in for them (a Wayland session), what steers the
    // copies; none elsewhere.
    virtual TouchCopyControl* copyControl() { return nullptr; }
};

} // namespace ferlune
