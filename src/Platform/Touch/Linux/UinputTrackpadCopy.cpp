/*
 * Stands a uinput copy in for one grabbed trackpad. Every public call hands events or verdicts to
 * the TouchCopyFilter, which appends what the copy should see to out_, and flush() then writes
 * that buffer to the copy. A grab is tried after each frame and after a resync, and is taken only
 * when the filter reports nothing down. A failed grab or a failed write is kept in problem_, and
 * from then on no grab is tried again.
 */
#include "UinputTrackpadCopy.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace ferlune {

namespace {

std::string errorText(int error) {
    // libevdev gives negative error numbers and errno is positive, so -EACCES and EACCES print the
    // same text.
    return std::strerror(error < 0 ? -error : error);
}

} // namespace

std::variant<std::unique_ptr<UinputTrackpadCopy>, std::string> UinputTrackpadCopy::create(int fd, int slotCount) {
    libevdev* evdev = nullptr;
    if (const int error = libevdev_new_from_fd(fd, &evdev); error != 0) {
        return "the trackpad cannot be described (" + errorText(error) + ")";
    }
    const char* phys = libevdev_get_phys(evdev);
    const std::string copyPhys = std::string(physPrefix) + (phys != nullptr ? phys : "");
    // The phys is changed on the description before the uinput device is made from it, so the copy
    // carries the prefix; a device with no phys gets the prefix alone.
    libevdev_set_phys(evdev, copyPhys.c_str());
    libevdev_uinput* uinput = nullptr;
    // With LIBEVDEV_UINPUT_OPEN_MANAGED, libevdev opens /dev/uinput itself and closes it when the
    // uinput device is destroyed.
    if (const int error = libevdev_uinput_create_from_device(evdev, LIBEVDEV_UINPUT_OPEN_MANAGED, &uinput);
        error != 0) {
        // Nothing owns evdev on this path; on success the new object owns both handles and frees
        // them in its destructor.
        libevdev_free(evdev);
        if (error == -EACCES || error == -EPERM || error == -ENOENT) {
            return std::string("/dev/uinput cannot be written (") + errorText(error) + ")";
        }
        return "no copy of the trackpad can be made (" + errorText(error) + ")";
    }
    std::unique_ptr<UinputTrackpadCopy> copy(new UinputTrackpadCopy(fd, slotCount, evdev, uinput));
    // Starts the filter from the device's present slots and keys, and grabs at once if nothing is
    // down.
    copy->resyncFromKernel();
    return copy;
}

UinputTrackpadCopy::UinputTrackpadCopy(int fd, int slotCount, libevdev* evdev, libevdev_uinput* uinput)
    : fd_(fd), evdev_(evdev), uinput_(uinput), filter_(slotCount) {}

UinputTrackpadCopy::~UinputTrackpadCopy() {
    // The release events for the copy's contacts and keys are written before the grab is dropped,
    // so the copy holds nothing when the device returns to the compositor.
    if (filter_.isGrabbed()) {
        filter_.ungrab(out_);
        flush();
        ::ioctl(fd_, EVIOCGRAB, 0);
    }
    libevdev_uinput_destroy(uinput_);
    libevdev_free(evdev_);
}

void UinputTrackpadCopy::follow(std::span<const EngineEvent> events, std::optional<double> clickHoldDeadline) {
    // The filter only records the verdict here; it takes effect in the next frame() or settle().
    filter_.follow(events, clickHoldDeadline, out_);
    flush();
}

bool UinputTrackpadCopy::frame(std::span<const TouchCopyFilter::Event> events) {
    bool clicked = false;
    for (const TouchCopyFilter::Event& event : events) {
        // feed stands on the left of ||, so every event is fed even after a click has been seen.
        clicked = filter_.feed(event, out_) || clicked;
    }
    flush();
    // canGrab needs a completed frame with no finger and no key down, so the grab can come with
    // the frame in which the last finger lifts.
    tryGrab();
    return clicked;
}

void UinputTrackpadCopy::expire(double now) {
    filter_.expire(now, out_);
    flush();
}

void UinputTrackpadCopy::settle() {
    filter_.update(out_);
    flush();
}

void UinputTrackpadCopy::releaseEverything() {
    filter_.releaseEverything(out_);
    flush();
}

void UinputTrackpadCopy::resyncFromKernel() {
    constexpr int maxSlots = 64;
    struct SlotValues {
        std::uint32_t code = 0;
        std::int32_t values[maxSlots] = {};
    };
    // A device without slots reports a negative count: clamping gives it one slot, and 64 bounds
    // the request buffer.
    const int count = std::clamp(libevdev_get_num_slots(evdev_), 1, maxSlots);
    std::vector<TouchCopyFilter::Contact> slots(static_cast<std::size_t>(count));
    for (unsigned code = ABS_MT_TOUCH_MAJOR; code <= ABS_MT_TOOL_Y; ++code) {
        if (libevdev_has_event_code(evdev_, EV_ABS, code) == 0) {
            continue;
        }
        SlotValues request;
        request.code = code;
        // The code field plus one value per slot, so the kernel fills only `count` entries; for 5
        // slots that is 4 + 5 × 4 = 24 bytes.
        const auto size = sizeof request.code + sizeof request.values[0] * static_cast<std::size_t>(count);
        if (::ioctl(fd_, EVIOCGMTSLOTS(size), &request) < 0) {
            // An axis whose read fails stays unreported in every slot, and the resync goes on
            // without it.
            continue;
        }
        for (std::size_t i = 0; i < slots.size(); ++i) {
            slots[i].set(static_cast<std::uint16_t>(code), request.values[i]);
        }
    }
    // If the slot query fails, the zeroed struct leaves slot 0 as the current slot.
    input_absinfo current{};
    ::ioctl(fd_, EVIOCGABS(ABS_MT_SLOT), &current);
    unsigned char bits[KEY_MAX / 8 + 1] = {};
    std::map<std::uint16_t, std::int32_t> keys;
    // Only keys the device declares enter the map, each as 0 or 1; if the read fails, the map
    // stays empty.
    if (::ioctl(fd_, EVIOCGKEY(sizeof bits), bits) >= 0) {
        for (unsigned code = 0; code <= KEY_MAX; ++code) {
            if (libevdev_has_event_code(evdev_, EV_KEY, code) != 0) {
                keys[static_cast<std::uint16_t>(code)] = (bits[code / 8] >> (code % 8)) & 1;
            }
        }
    }
    filter_.resync(slots, current.value, keys, out_);
    flush();
    tryGrab();
}

void UinputTrackpadCopy::flush() {
    if (out_.empty()) {
        return;
    }
    for (const TouchCopyFilter::Event& event : out_) {
        if (const int error = libevdev_uinput_write_event(uinput_, event.type, event.code, event.value); error != 0) {
            // The remaining events are dropped with the failing one, and out_ is emptied before
            // the grab is given up.
            out_.clear();
            giveUp("writing to the trackpad's copy failed (" + errorText(error) + ")");
            return;
        }
    }
    out_.clear();
}

void UinputTrackpadCopy::tryGrab() {
    // Once problem_ is set, the device is never grabbed again by this object.
    if (problem_ || !filter_.canGrab()) {
        return;
    }
    if (::ioctl(fd_, EVIOCGRAB, 1) < 0) {
        // Another program holds it (a remapper, a second copy of Ferlune): the desktop keeps the device.
        problem_ = "the trackpad cannot be grabbed (" + errorText(errno) + ")";
        return;
    }
    // The filter is told only after the kernel has granted the grab.
    filter_.grabbed();
}

void UinputTrackpadCopy::giveUp(std::string why) {
    // The device goes back to the compositor at once; the copy is told nothing more.
    ::ioctl(fd_, EVIOCGRAB, 0);
    TouchCopyFilter::Events discarded;
    // ungrab still folds the waiting frames into the filter's view and clears its grab state; only
    // the release events it produces are discarded.
    filter_.ungrab(discarded);
    problem_ = std::move(why);
}

} // namespace ferlune
