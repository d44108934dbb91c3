#include "EvdevReader.h"

#include "Platform/Concurrency/PlainSyscalls.h"

#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace ferlune {

namespace {

using Clock = std::chrono::steady_clock;

// EVIOCGMTSLOTS answers one code for every slot.
constexpr int maxKernelSlots = 64;
struct SlotValues {
    std::uint32_t code = 0;
    std::int32_t values[maxKernelSlots] = {};
};

} // namespace

EvdevReader::EvdevReader(PollingQueue& queue, FrameHandler handler, LostHandler lost, bool repeatResting,
                         double repeatSeconds)
    : queue_(queue), handler_(std::move(handler)), lost_(std::move(lost)), repeatResting_(repeatResting),
      repeatEvery_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(repeatSeconds))) {}

EvdevReader::~EvdevReader() {
    removeAll();
}

bool EvdevReader::add(std::string ref, FileDescriptor fd, const EvdevDeviceDescription& description) {
    return add(std::move(ref), std::move(fd), description, nullptr);
}

bool EvdevReader::add(std::string ref, FileDescriptor fd, const EvdevDeviceDescription& description,
                      std::unique_ptr<UinputTrackpadCopy> copy) {
    if (!queue_.canWatch() || !fd) {
        return false;
    }
    auto device = std::make_unique<Device>(Device{.ref = std::move(ref),
                                                  .fd = std::move(fd),
                                                  .assembler = EvdevFrameAssembler(description),
                                                  .frame = {},
                                                  .lastSent = {},
                                                  .resyncPending = false,
                                                  .copy = std::move(copy),
                                                  .copyFrame = {}});
    noteCopyProblem(*device);
    queue_.sync([this, &device] {
        Device& added = *device;
        devices_.push_back(std::move(device));
        // Fingers already resting when reading starts.
        if (resyncFromKernel(added) && added.assembler.hasContacts()) {
            send(added, Clock::now());
        }
        queue_.watch(added.fd.get(), [this, &added](short events) { ready(added, events); });
        scheduleRepeat(added);
    });
    return true;
}

void EvdevReader::remove(const std::string& ref) {
    queue_.sync([this, &ref] {
        const auto found = std::find_if(devices_.begin(), devices_.end(),
                                        [&ref](const std::unique_ptr<Device>& device) { return device->ref == ref; });
        if (found != devices_.end()) {
            erase(**found);
        }
    });
}

void EvdevReader::removeAll() {
    queue_.sync([this] {
        while (!devices_.empty()) {
            erase(*devices_.back());
        }
    });
}

void EvdevReader::follow(const std::string& ref, std::span<const EngineEvent> events,
                         std::optional<double> clickHoldDeadline) {
    for (const auto& device : devices_) {
        if (device->ref == ref && device->copy) {
            device->copy->follow(events, clickHoldDeadline);
            noteCopyProblem(*device);
        }
    }
}

void EvdevReader::releaseEverything() {
    for (const auto& device : devices_) {
        if (device->copy) {
            device->copy->releaseEverything();
            noteCopyProblem(*device);
            scheduleRepeat(*device);
        }
    }
}

std::optional<std::string> EvdevReader::copyProblem() const {
    std::lock_guard lock(problemMutex_);
    return copyProblem_;
}

void EvdevReader::noteCopyProblem(const Device& device) {
    if (!device.copy || !device.copy->problem()) {
        return;
    }
    {
        std::lock_guard lock(problemMutex_);
        if (copyProblem_) {
            return;
        }
        copyProblem_ = device.copy->problem();
    }
    if (copyProblemChanged) {
        copyProblemChanged();
    }
}

void EvdevReader::erase(const Device& device) {
    queue_.unwatch(device.fd.get());
    std::erase_if(devices_, [&device](const std::unique_ptr<Device>& entry) { return entry.get() == &device; });
}

bool EvdevReader::resyncFromKernel(Device& device) {
    const int fd = device.fd.get();
    const int count = std::min(device.assembler.description().slotCount(), maxKernelSlots);
    std::vector<EvdevFrameAssembler::Slot> slots(static_cast<std::size_t>(std::max(count, 0)));
    const auto read = [&](std::uint32_t code, std::int32_t EvdevFrameAssembler::Slot::*field) {
        SlotValues request;
        request.code = code;
        const auto size = sizeof request.code + sizeof request.values[0] * static_cast<std::size_t>(count);
        if (::ioctl(fd, EVIOCGMTSLOTS(size), &request) < 0) {
            return false;
        }
        for (std::size_t i = 0; i < slots.size(); ++i) {
            slots[i].*field = request.values[i];
        }
        return true;
    };
    input_absinfo current{};
    if (count <= 0 || !read(ABS_MT_TRACKING_ID, &EvdevFrameAssembler::Slot::trackingID) ||
        ::ioctl(fd, EVIOCGABS(ABS_MT_SLOT), &current) < 0) {
        return false;
    }
    read(ABS_MT_POSITION_X, &EvdevFrameAssembler::Slot::x);
    read(ABS_MT_POSITION_Y, &EvdevFrameAssembler::Slot::y);
    read(ABS_MT_TOUCH_MAJOR, &EvdevFrameAssembler::Slot::touchMajor);
    read(ABS_MT_TOOL_TYPE, &EvdevFrameAssembler::Slot::toolType);
    for (auto& slot : slots) {
        slot.trackingID = std::max(slot.trackingID, -1);
    }
    device.assembler.resync(slots, current.value);
    return true;
}

void EvdevReader::ready(Device& device, short events) {
    if (events == 0) {
        // The queue read the time to see the deadline pass.
        const Clock::time_point now = queue_.now();
        if (device.copy) {
            device.copy->expire(std::chrono::duration<double>(now.time_since_epoch()).count());
            noteCopyProblem(device);
        }
        // The repeat fell due: fingers rest still. The frame last sent goes again as it was, whatever part of the
        // next one has been read.
        if (!device.frame.empty() && now >= device.lastSent + repeatEvery_) {
            device.lastSent = now;
            handler_(device.ref, device.frame);
            if (device.copy) {
                device.copy->settle();
                noteCopyProblem(device);
            }
        }
        scheduleRepeat(device);
        return;
    }
    if ((events & POLLIN) != 0) {
        drain(device);
    } else if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        markGone(device);
    }
}

void EvdevReader::drain(Device& device) {
    // A frame of one moving finger is some six events; most reads take one frame whole.
    input_event events[64];
    for (;;) {
        const ssize_t got = plainRead(device.fd.get(), events, sizeof events);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            break;
        }
        if (got <= 0) {
            // ENODEV when the device was unplugged, the end of a pipe; any other error leaves it unreadable too.
            markGone(device);
            return;
        }
        const auto count = static_cast<std::size_t>(got) / sizeof(input_event);
        // When the frames were sent matters only for the repeats; the queue's poll for the next one counts its
        // timeout from the same reading.
        const Clock::time_point now = repeatResting_ ? queue_.now() : Clock::time_point{};
        UinputTrackpadCopy* const copy = device.copy.get();
        if (copy == nullptr) {
            // Most devices have no copy: each event only goes through the assembler.
            for (std::size_t i = 0; i < count; ++i) {
                const input_event& event = events[i];
                if (device.assembler.feed(event.type, event.code, event.value)) {
                    send(device, now);
                } else if (event.type == EV_SYN) {
                    discardingEnds(device, event.code, now);
                }
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                const input_event& event = events[i];
                device.copyFrame.push_back({event.type, event.code, event.value});
                bool resynced = false;
                if (device.assembler.feed(event.type, event.code, event.value)) {
                    send(device, now);
                } else if (event.type == EV_SYN) {
                    resynced = discardingEnds(device, event.code, now);
                }
                if (event.type == EV_SYN && event.code == SYN_REPORT) {
                    // After the handler: the gestures have judged the frame, and the copy sees it as they decided.
                    if (copy->frame(device.copyFrame) && clickDuringHold) {
                        clickDuringHold();
                    }
                    device.copyFrame.clear();
                    if (resynced) {
                        copy->resyncFromKernel();
                    }
                    noteCopyProblem(device);
                }
            }
        }
        if (static_cast<std::size_t>(got) < sizeof events) {
            break;
        }
    }
    scheduleRepeat(device);
}

bool EvdevReader::discardingEnds(Device& device, std::uint16_t code, PollingQueue::TimePoint now) {
    if (code == SYN_DROPPED) {
        device.resyncPending = true;
    } else if (code == SYN_REPORT && device.resyncPending) {
        // The report that ends the discarding: the stream is whole again, and the kernel's slots replace what was
        // lost. A recording keeps its own.
        device.resyncPending = false;
        if (resyncFromKernel(device)) {
            send(device, now);
            return true;
        }
    }
    return false;
}

void EvdevReader::send(Device& device, PollingQueue::TimePoint now) {
    device.lastSent = now;
    device.assembler.update(device.frame);
    handler_(device.ref, device.frame);
}

void EvdevReader::scheduleRepeat(Device& device) {
    PollingQueue::TimePoint due = PollingQueue::TimePoint::max();
    if (repeatResting_ && !device.frame.empty()) {
        due = device.lastSent + repeatEvery_;
    }
    // Frames a copy holds back behind a corner touch are replayed when the double tap can no longer come, also
    // when no finger is down any more.
    if (device.copy) {
        if (const std::optional<double> deadline = device.copy->deadline()) {
            const auto at = Clock::time_point(
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*deadline)));
            due = std::min(due, at);
        }
    }
    queue_.setDeadline(device.fd.get(), due);
}

// Fingers that were down are reported lifted, so that no gesture waits for a lift that never comes; then the owner
// hears that the device is gone. The device stays listed, unwatched, until removed.
void EvdevReader::markGone(Device& device) {
    queue_.unwatch(device.fd.get());
    if (device.assembler.hasContacts() || !device.frame.empty()) {
        device.assembler.resync({}, 0);
        send(device, Clock::now());
    }
    if (lost_) {
        lost_(device.ref);
    }
}

} // namespace ferlune
