#pragma once

#include "GestureCore/EngineEvents.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace ferlune {

// Where no program can hold another's pointer (a Wayland session), the trackpad is grabbed and a copy of it takes
// its place in the compositor; this filter decides what the copy sees of the real device's event stream. Frames
// in, frames out: it knows nothing of devices, ioctls or threads, and never waits.
//
// While nothing owns a finger the copy sees every frame as the device sent it. While a slide or a corner hold
// owns the fingers (`hold`), every contact lifts on the copy and nothing more reaches it, not even a second
// finger's scroll. When the gesture ends with fingers still down (a second finger ended the slide), they stay away
// until they lift; when it is given up or cancelled, they come back as new contacts. While a corner touch may
// still become a double tap (`holdBack`), frames wait; a double tap drops them, and the fingers then down stay away
// from the copy until they lift, so that tap-to-click never sees the gesture; a single tap is replayed in order once
// the second can no longer come, so it still clicks; a touch that turns out no tap (it moves out of the corner, or
// rests too long) comes to the copy where it is then, or, lifted, not at all. A button pressed while a hold is on ends
// the hold at once, and the owner hears of it (a click cancels a slide).
//
// The copy starts only once the device is grabbed, and the grab waits for a moment when no finger and no button
// is down (`canGrab`), so that the compositor never keeps a contact or a button whose release it cannot see.
class TouchCopyFilter {
public:
    struct Event {
        std::uint16_t type = 0;
        std::uint16_t code = 0;
        std::int32_t value = 0;

        friend bool operator==(const Event&, const Event&) = default;
    };
    using Events = std::vector<Event>;

    // The multitouch axes a slot keeps, ABS_MT_TOUCH_MAJOR (0x30) to ABS_MT_TOOL_Y (0x3d); the tracking id among
    // them is kept apart.
    static constexpr std::uint16_t firstSlotAxis = 0x30;
    static constexpr std::size_t slotAxisCount = 14;

    struct Contact {
        // -1: no contact in the slot.
        std::int32_t trackingID = -1;
        std::array<std::int32_t, slotAxisCount> axes{};
        // Which axes the device has reported for this slot: only those are sent when the contact comes back.
        std::uint16_t reported = 0;

        void set(std::uint16_t code, std::int32_t value);
        friend bool operator==(const Contact&, const Contact&) = default;
    };

    // Frames waiting behind a corner touch, at most; beyond that the oldest are folded into the state the copy is
    // brought to, without their movement.
    static constexpr std::size_t maxHeldFrames = 2048;

    // `slotCount`: the device's ABS_MT_SLOT maximum + 1.
    explicit TouchCopyFilter(int slotCount);

    // The device's stream, one event at a time. A frame (up to its SYN_REPORT) is judged whole; what the copy is to
    // see is appended to `out`, in whole frames. Returns true when a button press ended a hold: the owner cancels
    // the gesture that held.
    bool feed(const Event& event, Events& out);
    // After SYN_DROPPED, once the stream is whole again: what the kernel holds now replaces what was lost.
    void resync(const std::vector<Contact>& slots, int currentSlot, const std::map<std::uint16_t, std::int32_t>& keys,
                Events& out);

    // The gestures' verdicts on the frame just assembled, given before its events are fed, with which they take
    // effect: a slide, a corner hold or a double tap claims fingers, a corner touch holds frames back until
    // `clickHoldDeadline` (none: the hold-back ends and what waited is replayed at once).
    void follow(std::span<const EngineEvent> events, std::optional<double> clickHoldDeadline, Events& out);
    // The same verdicts given between frames, in effect at once.
    void hold(Events& out);
    void release(Events& out);
    void holdBack(double until);
    // The double tap claimed the waiting frames.
    void dropHeldBack(Events& out);
    // The waiting frames are replayed.
    void replayHeldBack(Events& out);
    // Replays what waits once `now` has reached the hold-back's deadline.
    void expire(double now, Events& out);
    // The gesture was cancelled or reset: the hold ends and what waits is replayed.
    void releaseEverything(Events& out);
    // Brings the copy to what it should show after verdicts given with `follow` and no frame since (the verdict
    // on a resting finger's repeated frame); nothing when no verdict waits.
    void update(Events& out);
    std::optional<double> holdBackDeadline() const {
        return holdingBack_ ? std::optional(holdBackUntil_) : std::nullopt;
    }

    // No finger and no button down, and no frame half read: the grab may start now.
    bool canGrab() const;
    // The device is grabbed and the copy, which has no contact yet, follows from the next frame on.
    void grabbed();
    // The copy is given up (forwarding failed, or the program stops): every contact and button lifts on it, and it
    // is sent nothing more.
    void ungrab(Events& out);
    bool isGrabbed() const { return grabbed_; }
    bool isHolding() const { return holding_; }
    std::size_t heldBackFrames() const { return heldBack_.size(); }

private:
    struct State {
        std::vector<Contact> slots;
        int slot = 0;
        std::map<std::uint16_t, std::int32_t> keys;
        // The single-touch axes (ABS_X, ABS_Y, ABS_PRESSURE ...), which follow one of the contacts.
        std::map<std::uint16_t, std::int32_t> axes;
    };
    struct Resync {
        std::vector<Contact> slots;
        int currentSlot = 0;
        std::map<std::uint16_t, std::int32_t> keys;
    };
    struct Pending {
        Events frame;
        std::optional<Resync> resync;
    };

    void apply(const Events& frame);
    void applyResync(const Resync& resync);
    bool output(const Events& frame, Events& out);
    void outputPending(Pending& pending, Events& out);
    // The copy stops following the stream event for event: from here on it is brought to what it should show.
    void leaveSync();
    bool anyHidden() const;
    static bool anyContact(const State& state);
    // Applies the waiting frames to the state, keeping them.
    void applyWaiting();
    // Folds the waiting frames into the state, without sending them.
    void foldWaiting();
    // The same, and keeps the fingers down then from the copy until they lift.
    void dropWaiting();
    // A gesture ended with fingers still down: they stay away from the copy until they lift.
    void keepDownFingersAway();
    bool visible(std::size_t slot) const;
    // Brings the copy to what it should show now, in one frame; nothing when it shows that already.
    void bringCopyUpToDate(Events& out);
    void forgetLiftedHides();

    State source_;
    // What the copy shows; meaningful only while !inSync_ (in sync it shows `source_`).
    State copy_;
    bool inSync_ = true;
    bool grabbed_ = false;
    bool holding_ = false;
    // Per slot: the contact kept from the copy until it lifts (after a double tap), by tracking id.
    std::vector<std::optional<std::int32_t>> hiddenUntilLift_;
    // A gesture ended in the frame about to be fed: the fingers down after it are kept away until they lift.
    bool keepFingersDown_ = false;
    // A verdict was given that no frame has carried out yet.
    bool verdictPending_ = false;
    bool holdingBack_ = false;
    // The hold-back ended without a tap: the frame that said so folds what waited.
    bool holdBackEnding_ = false;
    double holdBackUntil_ = 0;
    std::deque<Pending> heldBack_;
    Events frame_;
    bool dropping_ = false;
};

} // namespace ferlune
