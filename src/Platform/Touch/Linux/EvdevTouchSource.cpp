#include "EvdevTouchSource.h"

#include "EvdevDeviceDescription.h"
#include "EvdevReader.h"
#include "GestureCore/FileDescriptor.h"
#include "UdevInputDevices.h"

#include <libevdev/libevdev.h>
#include <libudev.h>
#include <linux/input.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace ferlune {

namespace {

struct EvdevDeleter {
    void operator()(libevdev* d) const { libevdev_free(d); }
};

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

} // namespace

EvdevTouchSource::EvdevTouchSource(PollingQueue& queue, Copies copies) : queue_(queue), copies_(copies) {}

EvdevTouchSource::~EvdevTouchSource() {
    close();
}

bool EvdevTouchSource::isAvailable() {
    return udevAvailable();
}

std::optional<std::vector<TouchDeviceCandidate>> EvdevTouchSource::enumerate() {
    std::vector<TouchDeviceCandidate> candidates;
    const bool listed = forEachInputDevice("ID_INPUT_TOUCHPAD", [&](udev_device* device) {
        const std::string sysname = text(udev_device_get_sysname(device));
        const char* node = udev_device_get_devnode(device);
        if (node == nullptr || sysname.rfind("event", 0) != 0) {
            return;
        }
        EvdevDeviceDescription description;
        description.udevTouchpad = true;
        description.udevWidthMM = numberProperty(device, "ID_INPUT_WIDTH_MM");
        description.udevHeightMM = numberProperty(device, "ID_INPUT_HEIGHT_MM");
        // The event node's parent input device carries name, phys and ids; it belongs to `device`.
        if (udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "input", nullptr)) {
            description.name = text(udev_device_get_sysattr_value(parent, "name"));
            description.phys = text(udev_device_get_sysattr_value(parent, "phys"));
            description.bus = hexAttribute(parent, "id/bustype");
            description.vendor = hexAttribute(parent, "id/vendor");
            description.product = hexAttribute(parent, "id/product");
        }
        // Axes need the node open; one this user may not read is judged by udev's size alone, so it still counts
        // as connected.
        description.capabilitiesKnown = false;
        if (FileDescriptor fd = openEventNode(node)) {
            libevdev* raw = nullptr;
            if (libevdev_new_from_fd(fd.get(), &raw) == 0) {
                EvdevPtr evdev(raw);
                readCapabilities(evdev.get(), description);
            }
        }
        candidates.push_back(description.candidate(node));
    });
    if (!listed) {
        return std::nullopt;
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.device.ref < b.device.ref; });
    return candidates;
}

std::vector<std::string> EvdevTouchSource::open(const std::vector<TouchDevice>& devices, FrameHandler handler,
                                                LostHandler lost) {
    close();
    auto reader = std::make_unique<EvdevReader>(queue_, std::move(handler), std::move(lost));
    reader->clickDuringHold = [this] {
        if (onClickDuringHold) {
            onClickDuringHold();
        }
    };
    reader->copyProblemChanged = [this] {
        if (onProblemChange) {
            onProblemChange();
        }
    };
    std::optional<std::string> problem;
    std::vector<std::string> opened;
    for (const TouchDevice& device : devices) {
        FileDescriptor fd = openEventNode(device.ref);
        if (!fd) {
            continue;
        }
        EvdevDeviceDescription description;
        {
            libevdev* raw = nullptr;
            if (libevdev_new_from_fd(fd.get(), &raw) != 0) {
                continue;
            }
            const EvdevPtr evdev(raw);
            readCapabilities(evdev.get(), description);
        }
        std::unique_ptr<UinputTrackpadCopy> copy;
        if (copies_ == Copies::withCopies) {
            auto made = UinputTrackpadCopy::create(fd.get(), description.slotCount());
            if (auto* why = std::get_if<std::string>(&made)) {
                problem = *why;
            } else {
                copy = std::move(std::get<std::unique_ptr<UinputTrackpadCopy>>(made));
            }
        }
        if (reader->add(device.ref, std::move(fd), description, std::move(copy))) {
            opened.push_back(device.ref);
        }
    }
    {
        std::lock_guard lock(mutex_);
        reader_ = std::move(reader);
        openProblem_ = std::move(problem);
    }
    if (copies_ == Copies::withCopies && onProblemChange) {
        onProblemChange();
    }
    return opened;
}

EvdevReader* EvdevTouchSource::reader() {
    std::lock_guard lock(mutex_);
    return reader_.get();
}

// The reader lives until close(), which the touch input never calls while a frame is being handled on the queue,
// where these run.
void EvdevTouchSource::follow(const std::string& ref, std::span<const EngineEvent> events,
                              std::optional<double> clickHoldDeadline) {
    if (EvdevReader* open = reader()) {
        open->follow(ref, events, clickHoldDeadline);
    }
}

void EvdevTouchSource::releaseEverything() {
    if (EvdevReader* open = reader()) {
        open->releaseEverything();
    }
}

std::optional<std::string> EvdevTouchSource::problem() const {
    std::lock_guard lock(mutex_);
    if (copies_ == Copies::none) {
        return std::nullopt;
    }
    if (openProblem_) {
        return openProblem_;
    }
    return reader_ ? reader_->copyProblem() : std::nullopt;
}

void EvdevTouchSource::close() {
    std::unique_ptr<EvdevReader> reader;
    {
        std::lock_guard lock(mutex_);
        reader = std::move(reader_);
    }
    // Its destructor stops reading, on the queue.
    reader.reset();
}

} // namespace ferlune
