#include "EvdevFrameAssembler.h"

#include <linux/input.h>

namespace ferlune {

EvdevFrameAssembler::EvdevFrameAssembler(EvdevDeviceDescription description)
    : description_(std::move(description)), slots_(static_cast<std::size_t>(description_.slotCount())) {}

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
    RawTouchFrame frame;
    for (const Slot& slot : slots_) {
        if (slot.trackingID < 0) {
            continue;
        }
        const double major = slot.toolType == MT_TOOL_PALM ? EvdevDeviceDescription::palmMajorAxis
                                                           : description_.majorAxisMM(slot.touchMajor);
        frame.push_back(RawContact{slot.trackingID, true, description_.normalisedX(slot.x),
                                   description_.normalisedY(slot.y), major});
    }
    return frame;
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
