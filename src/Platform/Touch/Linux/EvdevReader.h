#pragma once

#include "EvdevDeviceDescription.h"
#include "EvdevFrameAssembler.h"
#include "GestureCore/FileDescriptor.h"
#include "Platform/Concurrency/PollingQueue.h"
#include "Platform/Touch/TouchDeviceSource.h"

#include <memory>
#include <string>
#include <vector>

namespace ferlune {

// Reads evdev event streams on a polling queue's own thread: an event node, or any descriptor that carries the same
// `input_event` records (a pipe replaying a recording). Each stream goes through its frame assembler, and each
// frame goes to the handler right there, on the queue, so a frame costs one wake-up of one thread.
//
// evdev sends nothing while fingers rest still, but holds and time-outs downstream need frames: while any finger
// is down on a device, its current contacts are sent again every `repeatInterval` seconds. A stream that ends (the
// device unplugged, the pipe closed, a read error) reports its fingers lifted and then its loss.
class EvdevReader {
public:
    static constexpr double repeatInterval = 0.010;

    using FrameHandler = TouchDeviceSource::FrameHandler;
    using LostHandler = TouchDeviceSource::LostHandler;

    // Handlers run on `queue`. A recording replayed through pipes is played as recorded: `repeatResting` false.
    EvdevReader(PollingQueue& queue, FrameHandler handler, LostHandler lost, bool repeatResting = true);
    // Removes every stream; like remove, waits for the queue.
    ~EvdevReader();

    EvdevReader(const EvdevReader&) = delete;
    EvdevReader& operator=(const EvdevReader&) = delete;

    // Reads `fd` (non-blocking) as the device `ref` from now on. The slots start as the kernel holds them (fingers
    // already resting), or empty when `fd` is not an event node. Any thread; false when the queue cannot watch.
    bool add(std::string ref, FileDescriptor fd, const EvdevDeviceDescription& description);
    // Stops reading `ref` and closes its descriptor; when it returns, no handler runs for it. Any thread.
    void remove(const std::string& ref);
    void removeAll();

private:
    struct Device {
        std::string ref;
        FileDescriptor fd;
        EvdevFrameAssembler assembler;
        // The frame last sent, kept for its buffer.
        RawTouchFrame frame{};
        PollingQueue::TimePoint lastSent{};
        // A SYN_DROPPED was seen: the slots are read from the kernel once the stream is whole again.
        bool resyncPending = false;
    };

    // The rest runs on the queue.
    void ready(Device& device, short events);
    void drain(Device& device);
    void send(Device& device, PollingQueue::TimePoint now);
    void scheduleRepeat(Device& device);
    // Replaces the assembler's slots with the kernel's; false when `device` is no event node.
    static bool resyncFromKernel(Device& device);
    void markGone(Device& device);
    void erase(const Device& device);

    PollingQueue& queue_;
    FrameHandler handler_;
    LostHandler lost_;
    bool repeatResting_;
    std::vector<std::unique_ptr<Device>> devices_;
};

} // namespace ferlune
