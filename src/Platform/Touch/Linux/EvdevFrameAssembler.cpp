#include "EvdevFrameAssembler.h"

#include <linux/input.h>

namespace ferlune {

namespace {

double rangeOf(const EvdevAxis* axis) {
    return axis == nullptr || axis->maximum <= axis->minimum ? 0 : static_cast<double>(axis->maximum) - axis->minimum;
}

} // namespace

EvdevFrameAssembler::EvdevFrameAssembler(EvdevDeviceDescription description)
    : description_(std::move(description)), slots_(static_cast<std::size_t>(description_.slotCount())) {
    const auto axis = [this](int code) -> const EvdevAxis* {
        const auto found = description_.axes.find(code);
        return found == description_.axes.end() ? nullptr : &found->second;
    };
    const EvdevAxis* x = axis(ABS_MT_POSITION_X);
    const EvdevAxis* y = axis(ABS_MT_POSITION_Y);
    scale_.xRange = rangeOf(x);
    scale_.xMinimum = x == nullptr ? 0 : x->minimum;
    scale_.yRange = rangeOf(y);
    scale_.yMaximum = y == nullptr ? 0 : y->maximum;
    if (axis(ABS_MT_TOUCH_MAJOR) != nullptr && x != nullptr && x->resolution > 0) {
        scale_.majorResolution = x->resolution;
    }
}

EvdevFrameAssembler::Slot* EvdevFrameAssembler::current() {
    if (currentSlot_ < 0 || currentSlot_ >= static_cast<int>(slots_.size())) {
        return nullptr;
    }
    return &slots_[static_cast<std::size_t>(currentSlot_)];
}

bool EvdevFrameAssembler::feed(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    if (type == EV_SYN) {
        if (code == SYN_DROPPED) {
            dropping_ = true;
            return false;
        }
        if (code == SYN_REPORT) {
            if (dropping_) {
                dropping_ = false;
                return false;
            }
            return true;
        }
        return false;
    }
    if (dropping_ || type != EV_ABS) {
        return false;
    }
    if (code == ABS_MT_SLOT) {
        currentSlot_ = value;
        return false;
    }
    // The single-touch axes and anything else outside the slots' codes.
    if (code < ABS_MT_TOUCH_MAJOR || code > ABS_MT_TOOL_Y) {
        return false;
    }
    // Events for a slot beyond what the device declared (or beyond maxSlots) go nowhere.
    Slot* slot = current();
    if (slot == nullptr) {
        return false;
    }
    switch (code) {
    case ABS_MT_TRACKING_ID:
        // A new id in a slot that still held a contact is a new contact; the kernel sends only changed values, so
        // position and size carry over until the device reports new ones.
        slot->trackingID = value < 0 ? -1 : value;
        break;
    case ABS_MT_POSITION_X:
        slot->x = value;
        break;
    case ABS_MT_POSITION_Y:
        slot->y = value;
        break;
    case ABS_MT_TOUCH_MAJOR:
        slot->touchMajor = value;
        break;
    case ABS_MT_TOOL_TYPE:
        slot->toolType = value;
        break;
    default:
        break;
    }
    return false;
}

RawTouchFrame EvdevFrameAssembler::frame() const {
    RawTouchFrame result;
    frame(result);
    return result;
}

// The conversions of EvdevDeviceDescription (normalisedX, normalisedY, majorAxisMM), with the axes looked up once.
void EvdevFrameAssembler::frame(RawTouchFrame& frame) const {
    frame.clear();
    for (const Slot& slot : slots_) {
        if (slot.trackingID < 0) {
            continue;
        }
        const double x = scale_.xRange > 0 ? (static_cast<double>(slot.x) - scale_.xMinimum) / scale_.xRange : 0;
        const double y = scale_.yRange > 0 ? (scale_.yMaximum - slot.y) / scale_.yRange : 0;
        double major = 0;
        if (slot.toolType == MT_TOOL_PALM) {
            major = EvdevDeviceDescription::palmMajorAxis;
        } else if (scale_.majorResolution > 0) {
            major = static_cast<double>(slot.touchMajor) / scale_.majorResolution;
        }
        frame.push_back(RawContact{slot.trackingID, true, x, y, major});
    }
}

bool EvdevFrameAssembler::hasContacts() const {
    for (const Slot& slot : slots_) {
        if (slot.trackingID >= 0) {
            return true;
        }
    }
    return false;
}

void EvdevFrameAssembler::resync(const std::vector<Slot>& slots, int currentSlot) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        slots_[i] = i < slots.size() ? slots[i] : Slot{};
    }
    currentSlot_ = currentSlot;
    dropping_ = false;
}

} // namespace ferlune
