#include "EvdevTouchSource.h"

#include "EvdevDeviceDescription.h"
#include "EvdevFrameAssembler.h"
#include "GestureCore/FileDescriptor.h"

#include <libevdev/libevdev.h>
#include <libudev.h>
#include <linux/input.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace ferlune {

namespace {

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
struct EvdevDeleter {
    void operator()(libevdev* d) const { libevdev_free(d); }
};

using UdevPtr = std::unique_ptr<udev, UdevDeleter>;
using UdevEnumeratePtr = std::unique_ptr<udev_enumerate, UdevDeleter>;
using UdevDevicePtr = std::unique_ptr<udev_device, UdevDeleter>;
using EvdevPtr = std::unique_ptr<libevdev, EvdevDeleter>;

std::string text(const char* value) {
    return value != nullptr ? std::string(value) : std::string();
}

std::uint16_t hexAttribute(udev_device* device, const char* name) {
    const char* value = udev_device_get_sysattr_value(device, name);
    if (value == nullptr) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::strtoul(value, nullptr, 16));
}

std::optional<double> numberProperty(udev_device* device, const char* name) {
    const char* value = udev_device_get_property_value(device, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double number = std::strtod(value, &end);
    if (end == value) {
        return std::nullopt;
    }
    return number;
}

// Axes, keys and properties as the open device reports them.
void readCapabilities(libevdev* device, EvdevDeviceDescription& description) {
    description.capabilitiesKnown = true;
    for (unsigned code = 0; code <= ABS_MAX; ++code) {
        if (libevdev_has_event_code(device, EV_ABS, code) == 0) {
            continue;
        }
        if (const input_absinfo* info = libevdev_get_abs_info(device, code)) {
            description.axes[static_cast<int>(code)] =
                EvdevAxis{info->minimum, info->maximum, info->fuzz, info->flat, info->resolution};
        }
    }
    for (const unsigned code : {BTN_TOOL_FINGER, BTN_TOOL_PEN, BTN_TOUCH}) {
        if (libevdev_has_event_code(device, EV_KEY, code) != 0) {
            description.keys.insert(static_cast<int>(code));
        }
    }
    for (const unsigned code : {REL_X, REL_Y}) {
        if (libevdev_has_event_code(device, EV_REL, code) != 0) {
            description.relativeAxes.insert(static_cast<int>(code));
        }
    }
    for (unsigned property = 0; property <= INPUT_PROP_MAX; ++property) {
        if (libevdev_has_property(device, property) != 0) {
            description.properties.insert(static_cast<int>(property));
        }
    }
}

FileDescriptor openNode(const std::string& node) {
    int fd;
    do {
        fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

std::vector<EvdevFrameAssembler::Slot> kernelSlots(libevdev* device, int count) {
    std::vector<EvdevFrameAssembler::Slot> slots(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& slot = slots[static_cast<std::size_t>(i)];
        const auto value = [&](unsigned code) {
            return libevdev_get_slot_value(device, static_cast<unsigned>(i), code);
        };
        slot.trackingID = value(ABS_MT_TRACKING_ID);
        if (slot.trackingID < 0) {
            slot.trackingID = -1;
        }
        slot.x = value(ABS_MT_POSITION_X);
        slot.y = value(ABS_MT_POSITION_Y);
        slot.touchMajor = value(ABS_MT_TOUCH_MAJOR);
        slot.toolType = value(ABS_MT_TOOL_TYPE);
    }
    return slots;
}

} // namespace

struct EvdevTouchSource::Reader {
    using Clock = std::chrono::steady_clock;

    struct Device {
        std::string ref;
        FileDescriptor fd;
        EvdevPtr evdev;
        EvdevFrameAssembler assembler;
        // The frame last sent, kept for its buffer.
        RawTouchFrame frame{};
        Clock::time_point lastSent{};
        bool gone = false;
    };

    std::vector<std::unique_ptr<Device>> devices;
    FrameHandler handler;
    LostHandler lost;
    FileDescriptor wake;
    std::thread thread;

    void send(Device& device, Clock::time_point now) {
        device.lastSent = now;
        device.assembler.frame(device.frame);
        handler(device.ref, device.frame);
    }

    void resync(Device& device) {
        device.assembler.resync(kernelSlots(device.evdev.get(), device.assembler.description().slotCount()),
                                libevdev_get_current_slot(device.evdev.get()));
    }

    // Fingers that were down are reported lifted, so that no gesture waits for a lift that never comes; then the
    // touch input hears that the device is gone, so that its status and the next check for trackpads know.
    void markGone(Device& device) {
        device.gone = true;
        if (device.assembler.hasContacts()) {
            device.assembler.resync({}, 0);
            send(device, Clock::now());
        }
        if (lost) {
            lost(device.ref);
        }
    }

    // Reads everything the device has queued.
    void drain(Device& device) {
        input_event event{};
        for (;;) {
            int rc = libevdev_next_event(device.evdev.get(), LIBEVDEV_READ_FLAG_NORMAL, &event);
            if (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
                if (device.assembler.feed(event.type, event.code, event.value)) {
                    send(device, Clock::now());
                }
                continue;
            }
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                // Events were lost (SYN_DROPPED): libevdev replays the difference to the kernel's state; taking
                // the slots from its state afterwards gives the same result in one step.
                do {
                    rc = libevdev_next_event(device.evdev.get(), LIBEVDEV_READ_FLAG_SYNC, &event);
                } while (rc == LIBEVDEV_READ_STATUS_SYNC);
                resync(device);
                send(device, Clock::now());
                continue;
            }
            if (rc == -EAGAIN) {
                return;
            }
            // ENODEV when the device was unplugged; any other error leaves the device unreadable too.
            markGone(device);
            return;
        }
    }

    void run() {
        const auto interval =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(repeatInterval));
        std::vector<pollfd> fds;
        std::vector<Device*> polled;
        for (;;) {
            fds.clear();
            polled.clear();
            fds.push_back({wake.get(), POLLIN, 0});
            const Clock::time_point now = Clock::now();
            int timeoutMS = -1;
            for (auto& device : devices) {
                if (device->gone) {
                    continue;
                }
                fds.push_back({device->fd.get(), POLLIN, 0});
                polled.push_back(device.get());
                if (device->assembler.hasContacts()) {
                    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(device->lastSent + interval - now);
                    const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
                    timeoutMS = timeoutMS < 0 ? ms : std::min(timeoutMS, ms);
                }
            }
            const int ready = ::poll(fds.data(), fds.size(), timeoutMS);
            if (ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                return;
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                Device& device = *polled[i - 1];
                if ((fds[i].revents & POLLIN) != 0) {
                    drain(device);
                } else if ((fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                    markGone(device);
                }
            }
            const Clock::time_point later = Clock::now();
            for (auto& device : devices) {
                if (!device->gone && device->assembler.hasContacts() && later - device->lastSent >= interval) {
                    send(*device, later);
                }
            }
        }
    }
};

EvdevTouchSource::EvdevTouchSource() = default;

EvdevTouchSource::~EvdevTouchSource() {
    close();
}

bool EvdevTouchSource::isAvailable() {
    return UdevPtr(udev_new()) != nullptr;
}

std::optional<std::vector<TouchDeviceCandidate>> EvdevTouchSource::enumerate() {
    UdevPtr context(udev_new());
    if (!context) {
        return std::nullopt;
    }
    UdevEnumeratePtr enumeration(udev_enumerate_new(context.get()));
    if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "input") < 0 ||
        udev_enumerate_add_match_property(enumeration.get(), "ID_INPUT_TOUCHPAD", "1") < 0 ||
        udev_enumerate_scan_devices(enumeration.get()) < 0) {
        return std::nullopt;
    }
    std::vector<TouchDeviceCandidate> candidates;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
        UdevDevicePtr device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!device) {
            continue;
        }
        const std::string sysname = text(udev_device_get_sysname(device.get()));
        const char* node = udev_device_get_devnode(device.get());
        if (node == nullptr || sysname.rfind("event", 0) != 0) {
            continue;
        }
        EvdevDeviceDescription description;
        description.udevTouchpad = true;
        description.udevWidthMM = numberProperty(device.get(), "ID_INPUT_WIDTH_MM");
        description.udevHeightMM = numberProperty(device.get(), "ID_INPUT_HEIGHT_MM");
        // The event node's parent input device carries name, phys and ids; it belongs to `device`.
        if (udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device.get(), "input", nullptr)) {
            description.name = text(udev_device_get_sysattr_value(parent, "name"));
            description.phys = text(udev_device_get_sysattr_value(parent, "phys"));
            description.bus = hexAttribute(parent, "id/bustype");
            description.vendor = hexAttribute(parent, "id/vendor");
            description.product = hexAttribute(parent, "id/product");
        }
        // Axes need the node open; one this user may not read is judged by udev's size alone, so it still counts
        // as connected.
        description.capabilitiesKnown = false;
        if (FileDescriptor fd = openNode(node)) {
            libevdev* raw = nullptr;
            if (libevdev_new_from_fd(fd.get(), &raw) == 0) {
                EvdevPtr evdev(raw);
                readCapabilities(evdev.get(), description);
            }
        }
        candidates.push_back(description.candidate(node));
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.device.ref < b.device.ref; });
    return candidates;
}

std::vector<std::string> EvdevTouchSource::open(const std::vector<TouchDevice>& devices, FrameHandler handler,
                                                LostHandler lost) {
    close();
    auto reader = std::make_unique<Reader>();
    reader->handler = std::move(handler);
    reader->lost = std::move(lost);
    std::vector<std::string> opened;
    for (const TouchDevice& device : devices) {
        FileDescriptor fd = openNode(device.ref);
        if (!fd) {
            continue;
        }
        libevdev* raw = nullptr;
        if (libevdev_new_from_fd(fd.get(), &raw) != 0) {
            continue;
        }
        EvdevPtr evdev(raw);
        EvdevDeviceDescription description;
        readCapabilities(evdev.get(), description);
        auto entry = std::make_unique<Reader::Device>(
            Reader::Device{device.ref, std::move(fd), std::move(evdev), EvdevFrameAssembler(description)});
        // Fingers already resting when input starts.
        reader->resync(*entry);
        reader->devices.push_back(std::move(entry));
        opened.push_back(device.ref);
    }
    if (opened.empty()) {
        return opened;
    }
    reader->wake = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!reader->wake) {
        return {};
    }
    Reader* running = reader.get();
    reader->thread = std::thread([running] {
        // An exception escaping the reader would end the program; touch input stops instead, until the next start.
        try {
            running->run();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "touch input stopped reading: %s\n", error.what());
        }
    });
    std::lock_guard lock(mutex_);
    reader_ = std::move(reader);
    return opened;
}

void EvdevTouchSource::close() {
    std::unique_ptr<Reader> reader;
    {
        std::lock_guard lock(mutex_);
        reader = std::move(reader_);
    }
    if (!reader) {
        return;
    }
    const std::uint64_t one = 1;
    // A failed write would leave the thread polling; eventfd writes of 1 only fail on counter overflow.
    if (::write(reader->wake.get(), &one, sizeof one) != sizeof one) {
        std::abort();
    }
    reader->thread.join();
}

} // namespace ferlune
