#pragma once

#include "CursorHold.h"
#include "EventTap.h"
#include "Platform/Concurrency/Executor.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ferlune {

class Clock;
class PointerControl;

// Settles the conflict between a finger on the trackpad's rim and the pointer it also moves: while a slide pins
// the pointer it absorbs movement and scrolling; while a corner touch may still become a double tap it holds left
// clicks back and re-posts them later, or drops them when the double tap claims them; after a double tap it
// swallows clicks for a moment. Main thread only.
class EventArbiter final : public EventTapClient {
public:
    // Clicks are swallowed this long after a double tap.
    static constexpr double swallowWindow = 0.3;
    // Delay of a flush asked for when the hold ends.
    static constexpr double flushDelay = 0.05;
    // How often the hold deadline is checked while clicks are held.
    static constexpr double flushTimerInterval = 0.03;

    EventArbiter(EventTap& tap, PointerControl& pointer, Executor& main, const Clock& clock);
    ~EventArbiter() override;

    EventArbiter(const EventArbiter&) = delete;
    EventArbiter& operator=(const EventArbiter&) = delete;

    CursorHold& cursor() { return cursor_; }
    // Called when a left button goes down while the pointer is pinned; the coordinator cancels the gesture.
    std::function<void()> onClickDuringSlide;

    // True at once when installed; false when no tap can be made (the rest keeps working without one).
    bool install();
    void uninstall();
    // The gesture was cancelled or reset: pointer released without the absorbed movement, hold and swallow
    // window cleared, held clicks re-posted (unless swallowed).
    void releaseEverything();
    // A corner double tap claimed the clicks: held ones are dropped and clicks are swallowed for a moment.
    void doubleTapFired();
    // Left clicks are held back until `until` (seconds of uptime); none ends the hold and asks for a flush.
    void setHold(std::optional<double> until);

    bool handle(const PointerEvent& event) override;

    std::optional<double> holdDeadline() const { return holdDeadline_; }
    double swallowUntil() const { return swallowUntil_; }
    std::size_t heldCount() const { return held_.size(); }
    bool lastDownPassed() const { return lastDownPassed_; }
    bool bypassUntilUp() const { return bypassUntilUp_; }

private:
    bool handleMovement(const PointerEvent& event);
    bool handleButton(const PointerEvent& event, double now);
    void flushHeld();
    // Forgets the held clicks and has the tap drop them.
    void dropHeld();
    // Whether a held press still waits for its release among the held events.
    bool holdsUnreleasedPress() const;
    void requestFlush();
    void startFlushTimer();
    void stopFlushTimer();
    void flushTimerFired();
    // Asks the tap to withhold clicks exactly while a click may be held or swallowed.
    void syncClickControl();

    EventTap& tap_;
    Executor& main_;
    const Clock& clock_;
    CursorHold cursor_;
    std::optional<double> holdDeadline_;
    double swallowUntil_ = 0;
    std::vector<PointerEvent> held_;
    bool lastDownPassed_ = false;
    bool bypassUntilUp_ = false;
    bool flushPending_ = false;
    int flushGeneration_ = 0;
    std::optional<DelayedTask> flushTimer_;
    DelayedTask swallowEnd_;
    bool clickControl_ = false;
    // Scheduled work does nothing once the arbiter is gone.
    Lifetime lifetime_;
};

} // namespace ferlune
