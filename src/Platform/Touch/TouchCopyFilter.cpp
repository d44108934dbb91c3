#include "TouchCopyFilter.h"

#include <linux/input.h>

#include <algorithm>

namespace ferlune {

static_assert(TouchCopyFilter::firstSlotAxis == ABS_MT_TOUCH_MAJOR &&
              TouchCopyFilter::firstSlotAxis + TouchCopyFilter::slotAxisCount - 1 == ABS_MT_TOOL_Y);

namespace {

constexpr std::size_t trackingIndex = ABS_MT_TRACKING_ID - ABS_MT_TOUCH_MAJOR;

// The keys that count fingers, which the copy is given for the contacts it sees.
constexpr std::array<std::uint16_t, 5> toolKeys = {BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP,
                                                   BTN_TOOL_QUADTAP, BTN_TOOL_QUINTTAP};

bool isButton(std::uint16_t code) {
    return code >= BTN_MOUSE && code < BTN_JOYSTICK;
}

bool isSlotAxis(std::uint16_t code) {
    return code >= ABS_MT_TOUCH_MAJOR && code <= ABS_MT_TOOL_Y && code != ABS_MT_TRACKING_ID;
}

} // namespace

void TouchCopyFilter::Contact::set(std::uint16_t code, std::int32_t value) {
    if (code == ABS_MT_TRACKING_ID) {
        trackingID = value < 0 ? -1 : value;
    } else if (isSlotAxis(code)) {
        const std::size_t index = code - firstSlotAxis;
        axes[index] = value;
        reported = static_cast<std::uint16_t>(reported | (1U << index));
    }
}

TouchCopyFilter::TouchCopyFilter(int slotCount) {
    const auto count = static_cast<std::size_t>(std::max(slotCount, 1));
    source_.slots.resize(count);
    copy_.slots.resize(count);
    hiddenUntilLift_.resize(count);
}

void TouchCopyFilter::apply(const Events& frame) {
    for (const Event& event : frame) {
        if (event.type == EV_KEY) {
            source_.keys[event.code] = event.value;
        } else if (event.type == EV_ABS) {
            if (event.code == ABS_MT_SLOT) {
                source_.slot = event.value;
            } else if (event.code < ABS_MT_SLOT) {
                source_.axes[event.code] = event.value;
            } else if (source_.slot >= 0 && static_cast<std::size_t>(source_.slot) < source_.slots.size()) {
                source_.slots[static_cast<std::size_t>(source_.slot)].set(event.code, event.value);
            }
        }
    }
}

void TouchCopyFilter::applyResync(const Resync& resync) {
    for (std::size_t i = 0; i < source_.slots.size(); ++i) {
        source_.slots[i] = i < resync.slots.size() ? resync.slots[i] : Contact{};
    }
    source_.slot = resync.currentSlot;
    source_.keys = resync.keys;
}

bool TouchCopyFilter::feed(const Event& event, Events& out) {
    if (event.type == EV_SYN && event.code == SYN_DROPPED) {
        // The kernel lost events: this frame is incomplete, and so is the one it ends.
        dropping_ = true;
        frame_.clear();
        return false;
    }
    if (dropping_) {
        if (event.type == EV_SYN && event.code == SYN_REPORT) {
            dropping_ = false;
        }
        return false;
    }
    frame_.push_back(event);
    if (event.type != EV_SYN || event.code != SYN_REPORT) {
        return false;
    }
    bool clicked = false;
    if (!grabbed_) {
        apply(frame_);
    } else if (holdingBack_ && holdBackEnding_) {
        foldWaiting();
        clicked = output(frame_, out);
    } else if (holdingBack_) {
        if (heldBack_.size() == maxHeldFrames) {
            leaveSync();
            if (heldBack_.front().resync) {
                applyResync(*heldBack_.front().resync);
            } else {
                apply(heldBack_.front().frame);
            }
            heldBack_.pop_front();
        }
        heldBack_.push_back(Pending{frame_, std::nullopt});
    } else {
        clicked = output(frame_, out);
    }
    frame_.clear();
    return clicked;
}

void TouchCopyFilter::resync(const std::vector<Contact>& slots, int currentSlot,
                             const std::map<std::uint16_t, std::int32_t>& keys, Events& out) {
    Resync resync{slots, currentSlot, keys};
    if (grabbed_ && holdingBack_ && !holdBackEnding_) {
        heldBack_.push_back(Pending{{}, std::move(resync)});
        return;
    }
    if (holdBackEnding_) {
        foldWaiting();
    }
    leaveSync();
    applyResync(resync);
    if (grabbed_) {
        keepDownFingersAway();
        forgetLiftedHides();
        bringCopyUpToDate(out);
    }
}

bool TouchCopyFilter::output(const Events& frame, Events& out) {
    verdictPending_ = false;
    bool clicked = false;
    if (holding_) {
        for (const Event& event : frame) {
            if (event.type == EV_KEY && isButton(event.code) && event.value == 1) {
                clicked = true;
            }
        }
    }
    if (clicked) {
        // The click goes to the copy with the fingers that made it.
        holding_ = false;
    }
    if (inSync_ && !anyHidden() && !keepFingersDown_) {
        apply(frame);
        out.insert(out.end(), frame.begin(), frame.end());
        return clicked;
    }
    leaveSync();
    apply(frame);
    keepDownFingersAway();
    forgetLiftedHides();
    bringCopyUpToDate(out);
    return clicked;
}

void TouchCopyFilter::outputPending(Pending& pending, Events& out) {
    if (pending.resync) {
        leaveSync();
        applyResync(*pending.resync);
        keepDownFingersAway();
        forgetLiftedHides();
        bringCopyUpToDate(out);
    } else {
        output(pending.frame, out);
    }
}

void TouchCopyFilter::leaveSync() {
    if (inSync_) {
        copy_ = source_;
        inSync_ = false;
    }
}

bool TouchCopyFilter::anyHidden() const {
    return holding_ || std::any_of(hiddenUntilLift_.begin(), hiddenUntilLift_.end(),
                                   [](const auto& hidden) { return hidden.has_value(); });
}

bool TouchCopyFilter::anyContact(const State& state) {
    return std::any_of(state.slots.begin(), state.slots.end(),
                       [](const Contact& contact) { return contact.trackingID >= 0; });
}

bool TouchCopyFilter::visible(std::size_t slot) const {
    return !holding_ && !hiddenUntilLift_[slot] && source_.slots[slot].trackingID >= 0;
}

void TouchCopyFilter::forgetLiftedHides() {
    for (std::size_t i = 0; i < hiddenUntilLift_.size(); ++i) {
        if (hiddenUntilLift_[i] && source_.slots[i].trackingID != *hiddenUntilLift_[i]) {
            hiddenUntilLift_[i].reset();
        }
    }
}

void TouchCopyFilter::bringCopyUpToDate(Events& out) {
    if (inSync_ || !grabbed_) {
        return;
    }
    const std::size_t start = out.size();
    const auto emit = [&out](std::uint16_t type, std::uint16_t code, std::int32_t value) {
        out.push_back(Event{type, code, value});
    };
    const auto select = [&](std::size_t slot) {
        if (copy_.slot != static_cast<int>(slot)) {
            emit(EV_ABS, ABS_MT_SLOT, static_cast<std::int32_t>(slot));
            copy_.slot = static_cast<int>(slot);
        }
    };
    const bool hidden = anyHidden();

    int shown = 0;
    int sourceContacts = 0;
    for (std::size_t i = 0; i < source_.slots.size(); ++i) {
        const Contact& want = source_.slots[i];
        Contact& have = copy_.slots[i];
        sourceContacts += want.trackingID >= 0 ? 1 : 0;
        if (!visible(i)) {
            if (have.trackingID >= 0) {
                select(i);
                emit(EV_ABS, ABS_MT_TRACKING_ID, -1);
                have.trackingID = -1;
            }
            continue;
        }
        ++shown;
        // A contact new to the copy gets every axis the device reported for it; one it has, what changed.
        const bool arrives = have.trackingID != want.trackingID;
        if (arrives) {
            select(i);
            emit(EV_ABS, ABS_MT_TRACKING_ID, want.trackingID);
        }
        for (std::size_t axis = 0; axis < slotAxisCount; ++axis) {
            if (axis == trackingIndex || (want.reported & (1U << axis)) == 0) {
                continue;
            }
            if (arrives || have.axes[axis] != want.axes[axis]) {
                select(i);
                emit(EV_ABS, static_cast<std::uint16_t>(firstSlotAxis + axis), want.axes[axis]);
            }
        }
        have = want;
    }

    // Fingers beyond the slots (a device that counts more fingers than it tracks) count as shown unless held.
    int toolCount = 0;
    for (std::size_t i = 0; i < toolKeys.size(); ++i) {
        const auto found = source_.keys.find(toolKeys[i]);
        if (found != source_.keys.end() && found->second != 0) {
            toolCount = static_cast<int>(i) + 1;
        }
    }
    if (!holding_) {
        shown += std::max(0, toolCount - sourceContacts);
    }

    std::map<std::uint16_t, std::int32_t> keys = source_.keys;
    if (hidden) {
        keys[BTN_TOUCH] = shown > 0 ? 1 : 0;
        for (std::size_t i = 0; i < toolKeys.size(); ++i) {
            const bool last = i + 1 == toolKeys.size();
            const int count = static_cast<int>(i) + 1;
            keys[toolKeys[i]] = (last ? shown >= count : shown == count) ? 1 : 0;
        }
    }
    for (const auto& [code, value] : keys) {
        std::int32_t& had = copy_.keys[code];
        if (had != value) {
            emit(EV_KEY, code, value);
            had = value;
        }
    }
    // The single-touch axes follow a contact the copy may not see: they catch up once nothing is hidden.
    if (!hidden) {
        for (const auto& [code, value] : source_.axes) {
            const auto had = copy_.axes.find(code);
            if (had == copy_.axes.end() || had->second != value) {
                emit(EV_ABS, code, value);
                copy_.axes[code] = value;
            }
        }
    }
    // Back in step, the device's next frame may name no slot: it means the one the device last named.
    if (!hidden && source_.slot >= 0 && copy_.slot != source_.slot) {
        emit(EV_ABS, ABS_MT_SLOT, source_.slot);
        copy_.slot = source_.slot;
    }
    if (out.size() > start) {
        emit(EV_SYN, SYN_REPORT, 0);
    }
    if (!hidden) {
        inSync_ = true;
    }
}

// The verdicts take effect with the frame that brought them: a finger that lands on an edge never reaches the
// copy, and one that lifts to end a slide never comes back to it for the length of a frame.
void TouchCopyFilter::follow(std::span<const EngineEvent> events, std::optional<double> clickHoldDeadline,
                             Events& out) {
    verdictPending_ = verdictPending_ || !events.empty();
    for (const EngineEvent& event : events) {
        switch (event.kind) {
        case EngineEvent::Kind::edgeCandidate:
        case EngineEvent::Kind::cornerHoldBegan:
            leaveSync();
            holding_ = true;
            break;
        case EngineEvent::Kind::edgeEnded:
        case EngineEvent::Kind::edgeFlick:
        case EngineEvent::Kind::cornerHoldEnded:
            // The gesture had these fingers: what is still down (a second finger that ended a slide, and its
            // scroll) stays away from the copy until it lifts.
            holding_ = false;
            keepFingersDown_ = true;
            break;
        case EngineEvent::Kind::edgeCancelled:
            // Given up before it was a gesture: the finger goes on as the desktop's own.
            holding_ = false;
            break;
        case EngineEvent::Kind::cornerDoubleTap:
            dropWaiting();
            break;
        case EngineEvent::Kind::edgeBegan:
        case EngineEvent::Kind::edgeStep:
        case EngineEvent::Kind::cornerTouch:
            break;
        }
    }
    if (clickHoldDeadline) {
        holdBack(*clickHoldDeadline);
        holdBackEnding_ = false;
    } else if (holdingBack_) {
        // Not a tap that waits for its second: the finger moved out of the corner, pressed too long, or a hold
        // began. Replayed in a burst its frames would make a tap of it, so the copy is brought to where the frame
        // that brought the verdict leaves the fingers: one still down shows there, one lifted never shows.
        holdBackEnding_ = true;
        verdictPending_ = true;
    }
    static_cast<void>(out);
}

void TouchCopyFilter::update(Events& out) {
    if (!verdictPending_) {
        return;
    }
    verdictPending_ = false;
    if (holdBackEnding_) {
        foldWaiting();
    }
    leaveSync();
    keepDownFingersAway();
    forgetLiftedHides();
    bringCopyUpToDate(out);
}

void TouchCopyFilter::hold(Events& out) {
    leaveSync();
    holding_ = true;
    bringCopyUpToDate(out);
}

void TouchCopyFilter::release(Events& out) {
    holding_ = false;
    bringCopyUpToDate(out);
}

void TouchCopyFilter::holdBack(double until) {
    holdingBack_ = true;
    holdBackUntil_ = until;
}

void TouchCopyFilter::keepDownFingersAway() {
    if (!keepFingersDown_) {
        return;
    }
    keepFingersDown_ = false;
    for (std::size_t i = 0; i < source_.slots.size(); ++i) {
        if (source_.slots[i].trackingID >= 0) {
            hiddenUntilLift_[i] = source_.slots[i].trackingID;
        }
    }
}

void TouchCopyFilter::applyWaiting() {
    for (const Pending& pending : heldBack_) {
        if (pending.resync) {
            applyResync(*pending.resync);
        } else {
            apply(pending.frame);
        }
    }
}

void TouchCopyFilter::foldWaiting() {
    leaveSync();
    applyWaiting();
    heldBack_.clear();
    holdingBack_ = false;
    holdBackEnding_ = false;
}

void TouchCopyFilter::dropWaiting() {
    foldWaiting();
    keepFingersDown_ = true;
    keepDownFingersAway();
}

void TouchCopyFilter::dropHeldBack(Events& out) {
    dropWaiting();
    bringCopyUpToDate(out);
}

void TouchCopyFilter::replayHeldBack(Events& out) {
    holdingBack_ = false;
    holdBackEnding_ = false;
    while (!heldBack_.empty()) {
        Pending pending = std::move(heldBack_.front());
        heldBack_.pop_front();
        outputPending(pending, out);
    }
}

void TouchCopyFilter::expire(double now, Events& out) {
    if (holdingBack_ && now >= holdBackUntil_) {
        replayHeldBack(out);
    }
}

void TouchCopyFilter::releaseEverything(Events& out) {
    holding_ = false;
    // Waiting frames that end lifted are a tap, replayed; a touch still down is brought to where it is.
    State end = source_;
    std::swap(end, source_);
    applyWaiting();
    const bool lifted = !anyContact(source_);
    std::swap(end, source_);
    if (lifted) {
        replayHeldBack(out);
    } else {
        foldWaiting();
    }
    leaveSync();
    forgetLiftedHides();
    bringCopyUpToDate(out);
}

bool TouchCopyFilter::canGrab() const {
    if (grabbed_ || dropping_ || !frame_.empty()) {
        return false;
    }
    const bool fingers = anyContact(source_);
    const bool keys =
        std::any_of(source_.keys.begin(), source_.keys.end(), [](const auto& key) { return key.second != 0; });
    return !fingers && !keys;
}

void TouchCopyFilter::grabbed() {
    grabbed_ = true;
    // A new copy shows no contact and no key, as the device has none down now.
    copy_ = source_;
    inSync_ = true;
}

void TouchCopyFilter::ungrab(Events& out) {
    if (!grabbed_) {
        return;
    }
    leaveSync();
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < copy_.slots.size(); ++i) {
        if (copy_.slots[i].trackingID >= 0) {
            out.push_back(Event{EV_ABS, ABS_MT_SLOT, static_cast<std::int32_t>(i)});
            out.push_back(Event{EV_ABS, ABS_MT_TRACKING_ID, -1});
        }
    }
    for (const auto& [code, value] : copy_.keys) {
        if (value != 0) {
            out.push_back(Event{EV_KEY, code, 0});
        }
    }
    if (out.size() > start) {
        out.push_back(Event{EV_SYN, SYN_REPORT, 0});
    }
    applyWaiting();
    heldBack_.clear();
    holdingBack_ = false;
    grabbed_ = false;
    inSync_ = true;
}

} // namespace ferlune
