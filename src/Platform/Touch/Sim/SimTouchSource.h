#pragma once

#include "Platform/Touch/TouchCopyControl.h"
#include "Platform/Touch/TouchDeviceSource.h"
#include "SimInputMonitor.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace ferlune {

// Scripted touch devices for tests. The test lists the connected devices, flips the failure switches and delivers
// frames itself, on its own thread, as a device's reader would.
class SimTouchSource final : public TouchDeviceSource {
public:
    bool isAvailable() override { return !unavailable; }
    bool readsOnTouchQueue() const override { return readsOnQueue; }
    std::optional<std::vector<TouchDeviceCandidate>> enumerate() override;
    std::vector<std::string> open(const std::vector<TouchDevice>& devices, FrameHandler handler,
                                  LostHandler lost) override;
    void close() override;
    TouchCopyControl* copyControl() override { return copies ? &copy_ : nullptr; }

    // A copy stops standing in for the open trackpads, or works again (none), as the copy control reports it.
    void setCopyProblem(std::optional<std::string> why);

    // Delivers `frame` as if device `ref` had sent it, while any device is open (the touch input decides whether
    // it knows the device). Returns whether anything received it. Like a reader, it hands over one string per open
    // device, the same for every frame.
    bool deliver(const std::string& ref, const RawTouchFrame& frame);
    // The open device `ref` can no longer be read, as after an unplug: it is closed and the loss reported.
    void lose(const std::string& ref);
    // A device is plugged in: it joins `devices` and `monitor` announces it.
    void plug(TouchDeviceCandidate candidate);
    // Device `ref` is unplugged: it leaves `devices`, is lost when it was open, and `monitor` announces it.
    void unplug(const std::string& ref);

    bool isOpen(const std::string& ref) const { return open_.count(ref) != 0; }
    const std::set<std::string>& openRefs() const { return open_; }

    // Announces devices plugged and unplugged, as the udev monitor does.
    SimInputMonitor monitor;
    // The connected devices, in enumeration order.
    std::vector<TouchDeviceCandidate> devices;
    // Frames are delivered on the touch queue itself, as the evdev reader does (set before the touch input is made).
    bool readsOnQueue = false;
    // Devices cannot be looked for at all.
    bool unavailable = false;
    // Enumeration gives no list.
    bool listFails = false;
    // The trackpads are grabbed and stood in for by copies, as in a Wayland session (set before the touch input is
    // made).
    bool copies = false;
    // Devices that fail to open.
    std::set<std::string> openFails;
    int openCalls = 0;
    int closeCalls = 0;

private:
    // Takes every verdict and says the problem it is given.
    struct Copy final : TouchCopyControl {
        void follow(const std::string&, std::span<const EngineEvent>, std::optional<double>) override {}
        void releaseEverything() override {}
        std::optional<std::string> problem() const override;
        mutable std::mutex mutex;
        std::optional<std::string> why;
    };

    Copy copy_;
    FrameHandler handler_;
    LostHandler lost_;
    std::set<std::string> open_;
};

} // namespace ferlune
