#include "EvdevFrameAssembler.h"

#include <linux/input.h>

namespace ferlune {

static_assert(evdevCodes::evSyn == EV_SYN && evdevCodes::evAbs == EV_ABS && evdevCodes::synReport == SYN_REPORT &&
              evdevCodes::synDropped == SYN_DROPPED && evdevCodes::absMtSlot == ABS_MT_SLOT &&
              evdevCodes::absMtTouchMajor == ABS_MT_TOUCH_MAJOR && evdevCodes::absMtToolType == ABS_MT_TOOL_TYPE &&
              evdevCodes::absMtPositionX == ABS_MT_POSITION_X && evdevCodes::absMtPositionY == ABS_MT_POSITION_Y &&
              evdevCodes::absMtTrackingID == ABS_MT_TRACKING_ID && evdevCodes::absMtToolY == ABS_MT_TOOL_Y);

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

void EvdevFrameAssembler::update(RawTouchFrame& frame) {
    if (changed_) {
        this->frame(frame);
        changed_ = false;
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
    changed_ = true;
}

} // namespace ferlune
