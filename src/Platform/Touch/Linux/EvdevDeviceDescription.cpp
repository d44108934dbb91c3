#include "EvdevDeviceDescription.h"

#include <linux/input.h>

#include <algorithm>

namespace ferlune {

const EvdevAxis* EvdevDeviceDescription::axis(int code) const {
    const auto found = axes.find(code);
    return found == axes.end() ? nullptr : &found->second;
}

bool EvdevDeviceDescription::isBuiltIn() const {
    return bus != BUS_USB && bus != BUS_BLUETOOTH;
}

std::uint64_t EvdevDeviceDescription::deviceID() const {
    // FNV-1a: fixed by definition, unlike std::hash, so ids stay the same across runs and builds.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    };
    for (const unsigned char c : name) {
        mix(c);
    }
    mix(0);
    for (const unsigned char c : phys) {
        mix(c);
    }
    mix(0);
    for (const std::uint16_t value : {vendor, product}) {
        mix(static_cast<unsigned char>(value >> 8));
        mix(static_cast<unsigned char>(value & 0xff));
    }
    return hash == 0 ? 1 : hash;
}

std::optional<std::string> EvdevDeviceDescription::unusable() const {
    if (phys.starts_with(copyPhysPrefix)) {
        return std::string("it is Ferlune's own copy of a trackpad");
    }
    if (udevTouchpad) {
        if (!*udevTouchpad) {
            return std::string("it is not a touchpad");
        }
    } else if (capabilitiesKnown) {
        // What udev's own test looks at: a finger tool, not a touchscreen or tablet (direct), not a mouse that also
        // reports touches (relative motion). A recording that lists no keys at all says nothing about the tool and
        // is judged by its axes alone.
        const bool fingerTool = keys.empty() || keys.count(BTN_TOOL_FINGER) != 0;
        const bool touchpad = fingerTool && properties.count(INPUT_PROP_DIRECT) == 0 &&
                              relativeAxes.count(REL_X) == 0 && keys.count(BTN_TOOL_PEN) == 0;
        if (!touchpad) {
            return std::string("it is not a touchpad");
        }
    }
    if (capabilitiesKnown &&
        (axis(ABS_MT_SLOT) == nullptr || axis(ABS_MT_POSITION_X) == nullptr || axis(ABS_MT_POSITION_Y) == nullptr)) {
        return std::string("it reports no multitouch slots");
    }
    return std::nullopt;
}

namespace {

double lengthMM(const EvdevAxis* axis) {
    if (axis == nullptr || axis->resolution <= 0 || axis->maximum <= axis->minimum) {
        return 0;
    }
    return (static_cast<double>(axis->maximum) - axis->minimum) / axis->resolution;
}

double normalised(const EvdevAxis* axis, double offset) {
    if (axis == nullptr || axis->maximum <= axis->minimum) {
        return 0;
    }
    return offset / (static_cast<double>(axis->maximum) - axis->minimum);
}

} // namespace

double EvdevDeviceDescription::widthMM() const {
    if (!capabilitiesKnown) {
        return udevWidthMM.value_or(0);
    }
    return lengthMM(axis(ABS_MT_POSITION_X));
}

double EvdevDeviceDescription::heightMM() const {
    if (!capabilitiesKnown) {
        return udevHeightMM.value_or(0);
    }
    return lengthMM(axis(ABS_MT_POSITION_Y));
}

int EvdevDeviceDescription::slotCount() const {
    const EvdevAxis* slots = axis(ABS_MT_SLOT);
    if (slots == nullptr || slots->maximum < 0) {
        return 1;
    }
    // Compared before adding one: a recorded or reported maximum of INT32_MAX must not overflow.
    return slots->maximum >= maxSlots ? maxSlots : slots->maximum + 1;
}

double EvdevDeviceDescription::normalisedX(std::int32_t value) const {
    const EvdevAxis* x = axis(ABS_MT_POSITION_X);
    return x == nullptr ? 0 : normalised(x, static_cast<double>(value) - x->minimum);
}

double EvdevDeviceDescription::normalisedY(std::int32_t value) const {
    const EvdevAxis* y = axis(ABS_MT_POSITION_Y);
    return y == nullptr ? 0 : normalised(y, static_cast<double>(y->maximum) - value);
}

double EvdevDeviceDescription::majorAxisMM(std::int32_t value) const {
    const EvdevAxis* x = axis(ABS_MT_POSITION_X);
    if (axis(ABS_MT_TOUCH_MAJOR) == nullptr || x == nullptr || x->resolution <= 0) {
        return 0;
    }
    return static_cast<double>(value) / x->resolution;
}

TouchDeviceCandidate EvdevDeviceDescription::candidate(const std::string& ref) const {
    return {TouchDevice{ref, widthMM(), heightMM(), deviceID(), isBuiltIn()}, unusable()};
}

} // namespace ferlune
