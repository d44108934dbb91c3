#include "EventArbiter.h"

#include "Platform/Concurrency/Clock.h"

namespace ferlune {

using Type = PointerEvent::Type;

EventArbiter::EventArbiter(EventTap& tap, PointerControl& pointer, Executor& main, const Clock& clock)
    : tap_(tap), main_(main), clock_(clock), cursor_(pointer) {}

EventArbiter::~EventArbiter() {
    // The tap must not call into an arbiter that is gone.
    uninstall();
    stopFlushTimer();
    swallowEnd_.cancel();
}

bool EventArbiter::install() {
    if (tap_.isInstalled()) {
        return true;
    }
    if (!tap_.install(*this)) {
        return false;
    }
    clickControl_ = false;
    syncClickControl();
    return true;
}

void EventArbiter::uninstall() {
    releaseEverything();
    if (tap_.isInstalled()) {
        tap_.setClickControl(false);
        tap_.uninstall();
    }
    clickControl_ = false;
}

void EventArbiter::releaseEverything() {
    cursor_.unpin(false);
    holdDeadline_.reset();
    swallowUntil_ = 0;
    bypassUntilUp_ = false;
    flushHeld();
    syncClickControl();
}

void EventArbiter::doubleTapFired() {
    dropHeld();
    stopFlushTimer();
    holdDeadline_.reset();
    swallowUntil_ = clock_.now() + swallowWindow;
    syncClickControl();
}

void EventArbiter::setHold(std::optional<double> until) {
    holdDeadline_ = until;
    if (!until) {
        requestFlush();
    }
    syncClickControl();
}

bool EventArbiter::handle(const PointerEvent& event) {
    if (event.marked) {
        return true;
    }
    double now = clock_.now();
    if (!holdDeadline_) {
        flushHeld();
    } else if (*holdDeadline_ < now) {
        holdDeadline_.reset();
        flushHeld();
    } else if (flushPending_) {
        flushHeld();
    }
    bool pass = true;
    switch (event.type) {
    case Type::mouseMoved:
    case Type::rightMouseDragged:
    case Type::otherMouseDragged:
    case Type::scrollWheel:
        pass = handleMovement(event);
        break;
    case Type::leftMouseDragged:
        if (!held_.empty()) {
            flushHeld();
            bypassUntilUp_ = true;
        }
        pass = handleMovement(event);
        break;
    case Type::leftMouseDown:
    case Type::leftMouseUp:
        pass = handleButton(event, now);
        break;
    }
    syncClickControl();
    return pass;
}

bool EventArbiter::handleMovement(const PointerEvent& event) {
    if (!cursor_.isPinned()) {
        return true;
    }
    if (event.type != Type::scrollWheel) {
        cursor_.absorb(event.deltaX, event.deltaY);
        cursor_.warpToAnchor();
    }
    return false;
}

bool EventArbiter::handleButton(const PointerEvent& event, double now) {
    bool down = event.type == Type::leftMouseDown;
    // The release of a held press stays with it, whatever else holds now (a pinned slide, a drag): let through
    // alone it would release a button no window saw pressed, and the press posted later would stay down.
    if (!down && !event.passesAnyway && holdsUnreleasedPress()) {
        held_.push_back(event);
        startFlushTimer();
        return false;
    }
    if (cursor_.isPinned()) {
        bypassUntilUp_ = false;
        if (down && onClickDuringSlide) {
            onClickDuringSlide();
        }
        lastDownPassed_ = down;
        return true;
    }
    if (bypassUntilUp_) {
        if (!down) {
            bypassUntilUp_ = false;
        }
        return true;
    }
    if (event.passesAnyway) {
        // Already on its way to its window (the tap has no hold on the button): holding it would deliver it twice,
        // swallowing it would count it lost.
        lastDownPassed_ = down;
        return true;
    }
    if (swallowUntil_ > now) {
        // A down swallowed here is gone for good; its up passes only if an earlier down reached the window.
        if (down) {
            tap_.discard();
            return false;
        }
        if (!lastDownPassed_) {
            return false;
        }
        lastDownPassed_ = false;
        return true;
    }
    // An up with nothing held before it passes even during a hold: its down went through already (a window that
    // saw the press would otherwise keep the button down until the hold ends), or never will.
    if ((!holdDeadline_ && down) || (!down && held_.empty())) {
        lastDownPassed_ = down;
        return true;
    }
    held_.push_back(event);
    startFlushTimer();
    return false;
}

bool EventArbiter::holdsUnreleasedPress() const {
    int pressed = 0;
    for (const PointerEvent& held : held_) {
        pressed += held.type == Type::leftMouseDown ? 1 : -1;
    }
    return pressed > 0;
}

void EventArbiter::flushHeld() {
    flushPending_ = false;
    ++flushGeneration_;
    std::vector<PointerEvent> events;
    events.swap(held_);
    stopFlushTimer();
    if (events.empty()) {
        return;
    }
    if (swallowUntil_ > clock_.now()) {
        tap_.discard();
        return;
    }
    for (PointerEvent& event : events) {
        event.marked = true;
        tap_.post(event);
        lastDownPassed_ = event.type == Type::leftMouseDown;
    }
}

void EventArbiter::dropHeld() {
    if (!held_.empty()) {
        // Every held run begins with its press, which the tap still withholds.
        tap_.discard();
    }
    held_.clear();
}

void EventArbiter::requestFlush() {
    if (held_.empty() || flushPending_) {
        return;
    }
    flushPending_ = true;
    int generation = flushGeneration_;
    main_.postAfter(flushDelay, lifetime_, [this, generation] {
        if (flushPending_ && flushGeneration_ == generation) {
            flushHeld();
            syncClickControl();
        }
    });
}

void EventArbiter::startFlushTimer() {
    if (flushTimer_) {
        return;
    }
    flushTimer_ = main_.postAfter(flushTimerInterval, lifetime_, [this] { flushTimerFired(); });
}

void EventArbiter::stopFlushTimer() {
    if (flushTimer_) {
        flushTimer_->cancel();
        flushTimer_.reset();
    }
}

void EventArbiter::flushTimerFired() {
    // A repeating timer: re-armed after each firing until a flush or double tap stops it.
    flushTimer_.reset();
    startFlushTimer();
    if (!holdDeadline_ || *holdDeadline_ < clock_.now()) {
        holdDeadline_.reset();
        requestFlush();
    }
}

void EventArbiter::syncClickControl() {
    double now = clock_.now();
    bool want = holdDeadline_.has_value() || !held_.empty() || swallowUntil_ > now;
    if (swallowUntil_ > now && swallowEnd_.isCancelled()) {
        swallowEnd_ = main_.postAfter(swallowUntil_ - now, lifetime_, [this] {
            swallowEnd_ = {};
            syncClickControl();
        });
    }
    if (want == clickControl_ || !tap_.isInstalled()) {
        return;
    }
    clickControl_ = want;
    tap_.setClickControl(want);
}

} // namespace ferlune
