#pragma once

#include "EvdevDeviceDescription.h"
#include "Platform/Touch/TouchDeviceSource.h"

#include <cstdint>
#include <vector>

namespace ferlune {

// The evdev codes the assembler reads (checked against the kernel's header where it is compiled), so that this
// header, which every event goes through inline, need not bring the kernel's macros to its includers.
namespace evdevCodes {
constexpr std::uint16_t evSyn = 0x00;
constexpr std::uint16_t evAbs = 0x03;
constexpr std::uint16_t synReport = 0;
constexpr std::uint16_t synDropped = 3;
constexpr std::uint16_t absMtSlot = 0x2f;
constexpr std::uint16_t absMtTouchMajor = 0x30;
constexpr std::uint16_t absMtToolType = 0x37;
constexpr std::uint16_t absMtPositionX = 0x35;
constexpr std::uint16_t absMtPositionY = 0x36;
constexpr std::uint16_t absMtTrackingID = 0x39;
constexpr std::uint16_t absMtToolY = 0x3d;
} // namespace evdevCodes

// Assembles the multitouch protocol B event stream of one device (slots, tracking ids, positions) into one frame
// per SYN_REPORT. Each frame holds every slot with a contact, in slot order, converted by the device's description.
//
// After SYN_DROPPED the kernel has lost events, so the events up to the next SYN_REPORT are incomplete: they are
// discarded, that SYN_REPORT completes no frame, and the slots keep what they held before. A live reader re-reads
// the slots from the kernel instead (resync).
class EvdevFrameAssembler {
public:
    struct Slot {
        // -1: no contact in the slot.
        std::int32_t trackingID = -1;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t touchMajor = 0;
        std::int32_t toolType = 0;

        friend bool operator==(const Slot&, const Slot&) = default;
    };

    explicit EvdevFrameAssembler(EvdevDeviceDescription description);

    // Takes one event; returns true when it was a SYN_REPORT that completed a frame (read it with frame()).
    bool feed(std::uint16_t type, std::uint16_t code, std::int32_t value);
    RawTouchFrame frame() const;
    // The same into `frame`, which keeps its capacity from one frame to the next.
    void frame(RawTouchFrame& frame) const;
    // Brings `frame`, which only this call fills, up to date: rebuilt when a slot changed since the last call, left
    // as it is when the events since were all ones the slots do not keep (pressure, timestamps, single-touch axes).
    void update(RawTouchFrame& frame);
    bool hasContacts() const;
    // Whether events are being discarded after a SYN_DROPPED.
    bool isDropping() const { return dropping_; }

    // Replaces every slot's state with what the kernel holds now, and ends any discarding.
    void resync(const std::vector<Slot>& slots, int currentSlot);
    const std::vector<Slot>& slots() const { return slots_; }
    const EvdevDeviceDescription& description() const { return description_; }

private:
    // The description's conversions of raw values, worked out once: its axes live in a map.
    struct Scale {
        double xMinimum = 0;
        // 0 when the axis is missing or empty: every position converts to 0.
        double xRange = 0;
        double yMaximum = 0;
        double yRange = 0;
        // Units per mm of a contact's size; 0 when it cannot be converted: every size converts to 0.
        double majorResolution = 0;
    };

    Slot* current();

    EvdevDeviceDescription description_;
    Scale scale_;
    std::vector<Slot> slots_;
    // Recordings start at slot 0, as the kernel does for a device nobody has touched yet.
    int currentSlot_ = 0;
    bool dropping_ = false;
    // A slot changed since update() last ran.
    bool changed_ = true;
};

inline EvdevFrameAssembler::Slot* EvdevFrameAssembler::current() {
    if (currentSlot_ < 0 || currentSlot_ >= static_cast<int>(slots_.size())) {
        return nullptr;
    }
    return &slots_[static_cast<std::size_t>(currentSlot_)];
}

// Inline: the reader calls it for every event.
inline bool EvdevFrameAssembler::feed(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    if (type == evdevCodes::evSyn) {
        if (code == evdevCodes::synDropped) {
            dropping_ = true;
            return false;
        }
        if (code == evdevCodes::synReport) {
            if (dropping_) {
                dropping_ = false;
                return false;
            }
            return true;
        }
        return false;
    }
    if (dropping_ || type != evdevCodes::evAbs) {
        return false;
    }
    if (code == evdevCodes::absMtSlot) {
        currentSlot_ = value;
        return false;
    }
    // The single-touch axes and anything else outside the slots' codes.
    if (code < evdevCodes::absMtTouchMajor || code > evdevCodes::absMtToolY) {
        return false;
    }
    // Events for a slot beyond what the device declared (or beyond maxSlots) go nowhere.
    Slot* slot = current();
    if (slot == nullptr) {
        return false;
    }
    switch (code) {
    case evdevCodes::absMtTrackingID:
        // A new id in a slot that still held a contact is a new contact; the kernel sends only changed values, so
        // position and size carry over until the device reports new ones.
        slot->trackingID = value < 0 ? -1 : value;
        break;
    case evdevCodes::absMtPositionX:
        slot->x = value;
        break;
    case evdevCodes::absMtPositionY:
        slot->y = value;
        break;
    case evdevCodes::absMtTouchMajor:
        slot->touchMajor = value;
        break;
    case evdevCodes::absMtToolType:
        slot->toolType = value;
        break;
    default:
        // Pressure, width, orientation and the like: kept by no slot.
        return false;
    }
    changed_ = true;
    return false;
}

} // namespace ferlune
