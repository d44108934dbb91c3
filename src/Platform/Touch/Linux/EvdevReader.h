#pragma once

#include "EvdevDeviceDescription.h"
#include "EvdevFrameAssembler.h"
#include "GestureCore/FileDescriptor.h"
#include "Platform/Concurrency/PollingQueue.h"
#include "Platform/Touch/TouchDeviceSource.h"
#include "UinputTrackpadCopy.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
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
    // `repeatSeconds` stands in for `repeatInterval` where the frames come slower than live (a recording played
    // slowed down), so that resting fingers repeat as often between two of them as on the device.
    EvdevReader(PollingQueue& queue, FrameHandler handler, LostHandler lost, bool repeatResting = true,
                double repeatSeconds = repeatInterval);
    // Removes every stream; like remove, waits for the queue.
    ~EvdevReader();

    EvdevReader(const EvdevReader&) = delete;
    EvdevReader& operator=(const EvdevReader&) = delete;

    // Reads `fd` (non-blocking) as the device `ref` from now on. The slots start as the kernel holds them (fingers
    // already resting), or empty when `fd` is not an event node. Any thread; false when the queue cannot watch.
    bool add(std::string ref, FileDescriptor fd, const EvdevDeviceDescription& description);
    // The same with a copy that stands in for the device in the compositor: each frame's events go to it once the
    // handler has judged the frame (see TouchCopyFilter).
    bool add(std::string ref, FileDescriptor fd, const EvdevDeviceDescription& description,
             std::unique_ptr<UinputTrackpadCopy> copy);
    // Stops reading `ref` and closes its descriptor; when it returns, no handler runs for it. Any thread.
    void remove(const std::string& ref);
    void removeAll();

    // On the queue, from within the handler: the verdict on the frame of `ref` just handled.
    void follow(const std::string& ref, std::span<const EngineEvent> events, std::optional<double> clickHoldDeadline);
    // On the queue: every copy gets its fingers back and what waited.
    void releaseEverything();
    // Why a copy stopped standing in for its device; none while all do. Any thread.
    std::optional<std::string> copyProblem() const;
    // Called on the queue when a click ended a hold on a copy.
    std::function<void()> clickDuringHold;
    // Called on the queue when copyProblem() goes from none to one.
    std::function<void()> copyProblemChanged;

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
        std::unique_ptr<UinputTrackpadCopy> copy;
        // The events of the frame being read, for the copy.
        TouchCopyFilter::Events copyFrame;
    };

    // The rest runs on the queue.
    void ready(Device& device, short events);
    void drain(Device& device);
    // A SYN event that completed no frame: notes a SYN_DROPPED, and at the report that ends the discarding sends
    // the kernel's slots; true when it did.
    bool discardingEnds(Device& device, std::uint16_t code, PollingQueue::TimePoint now);
    void send(Device& device, PollingQueue::TimePoint now);
    void scheduleRepeat(Device& device);
    // Replaces the assembler's slots with the kernel's; false when `device` is no event node.
    static bool resyncFromKernel(Device& device);
    void markGone(Device& device);
    // Keeps what a copy says went wrong, for copyProblem().
    void noteCopyProblem(const Device& device);
    void erase(const Device& device);

    PollingQueue& queue_;
    FrameHandler handler_;
    LostHandler lost_;
    bool repeatResting_;
    std::chrono::steady_clock::duration repeatEvery_;
    std::vector<std::unique_ptr<Device>> devices_;
    mutable std::mutex problemMutex_;
    std::optional<std::string> copyProblem_;
};

} // namespace ferlune
