#include "GestureEngine.h"

#include "Slot.h"
#include "Zones.h"

#include <algorithm>
#include <cmath>

namespace ferlune {

namespace {

double doubleTapWindow(const EngineContext& context) {
    return context.feel.doubleTapMS / 1000;
}

bool isPalm(const TouchPoint& touch, const EngineContext& context) {
    return touch.majorAxis > context.feel.palmThreshold;
}

// The followed contact is still the sole one on the surface.
bool isSame(std::span<const TouchPoint> touches, std::int32_t id) {
    return touches.size() == 1 && touches.front().id == id;
}

} // namespace

std::string_view GestureEngine::phaseName(const Phase& phase) {
    return std::visit([](const auto& p) { return std::decay_t<decltype(p)>::name; }, phase);
}

EngineEvents GestureEngine::process(std::span<const TouchPoint> touches, double time, const EngineContext& context) {
    EngineEvents events;
    if (std::holds_alternative<Idle>(phase_)) {
        processIdle(touches, time, context, events);
    } else if (std::holds_alternative<IgnoredUntilLift>(phase_)) {
        // The note keeps the reason of the rejection, also after the lift.
        if (touches.empty()) {
            phase_ = Idle{};
        }
    } else if (const auto* pending = std::get_if<EdgePending>(&phase_)) {
        processEdgePending(*pending, touches, time, context, events);
    } else if (const auto* active = std::get_if<EdgeActive>(&phase_)) {
        processEdgeActive(*active, touches, context, events);
    } else if (const auto* down = std::get_if<CornerDown>(&phase_)) {
        processCornerDown(*down, touches, time, context, events);
    } else if (const auto* hold = std::get_if<CornerHold>(&phase_)) {
        processCornerHold(*hold, touches, context, events);
    }
    return events;
}

void GestureEngine::processIdle(std::span<const TouchPoint> touches, double time, const EngineContext& context,
                                EngineEvents& events) {
    if (lastTap_ && time - lastTap_->time > doubleTapWindow(context)) {
        lastTap_.reset();
    }
    if (touches.empty()) {
        return;
    }
    // Any touch-down other than on the same corner loses a waiting first tap, and a touch that is not taken
    // below stays ignored until every finger has lifted.
    const std::optional<Tap> keptTap = lastTap_;
    lastTap_.reset();
    phase_ = IgnoredUntilLift{};

    const TouchPoint& t = touches.front();
    if (touches.size() > 1) {
        note_ = EngineNote::multiFinger;
        return;
    }
    if (context.blocked) {
        note_ = EngineNote::blocked;
        return;
    }
    if (isPalm(t, context)) {
        note_ = EngineNote::palm;
        return;
    }

    const Zones::Region region = Zones::classify(t.x, t.y, context.width, context.height, context.feel);
    switch (region.kind) {
    case Zones::Region::Kind::corner: {
        const Corner corner = region.corner;
        if (!context.activeSlots.contains(slotFor(corner))) {
            note_ = EngineNote::inactiveSlot;
            return;
        }
        if (keptTap && keptTap->corner == corner) {
            lastTap_ = keptTap;
        }
        phase_ = CornerDown{t.id, corner, t.x, t.y, time, context.holdCorners.contains(corner)};
        note_ = EngineNote::cornerTouch;
        events.push_back(EngineEvent::cornerTouch(corner));
        return;
    }
    case Zones::Region::Kind::middle:
        note_ = EngineNote::middle;
        return;
    case Zones::Region::Kind::outsideActiveArea:
        note_ = EngineNote::outsideActiveArea;
        return;
    case Zones::Region::Kind::edge:
        break;
    }

    const Edge edge = region.edge;
    const bool canSlide = context.activeSlots.contains(slotFor(edge));
    const bool canFlick = context.flickEdges.contains(edge);
    if (!canSlide && !canFlick) {
        note_ = EngineNote::inactiveSlot;
        return;
    }
    const double* configured = context.stepMM.find(edge);
    const double step = std::max(configured ? *configured : context.feel.levelStepMM, minimumStepMM);
    phase_ = EdgePending{t.id, edge, t.x, t.y, step, time, canSlide, canFlick};
    note_ = EngineNote::edgePending;
    events.push_back(EngineEvent::edgeCandidate(edge));
}

void GestureEngine::processEdgePending(EdgePending pending, std::span<const TouchPoint> touches, double time,
                                       const EngineContext& context, EngineEvents& events) {
    const Edge edge = pending.edge;
    if (!isSame(touches, pending.id)) {
        events.push_back(EngineEvent::edgeCancelled(edge));
        if (touches.empty()) {
            note_ = EngineNote::idle;
            phase_ = Idle{};
        } else {
            note_ = EngineNote::secondFinger;
            ignoreUntilLift();
        }
        return;
    }
    const TouchPoint& t = touches.front();
    if (isPalm(t, context)) {
        note_ = EngineNote::palm;
        events.push_back(EngineEvent::edgeCancelled(edge));
        ignoreUntilLift();
        return;
    }

    const double dx = t.x - pending.startX;
    const double dy = t.y - pending.startY;
    const auto [along, across] = Zones::components(edge, dx, dy);
    const double distance = std::hypot(dx, dy);
    if (distance < decideDistanceMM) {
        return;
    }

    // A movement toward the middle on a flick edge is judged as a flick only, however far it has gone.
    if (pending.canFlick && Zones::inward(edge, across) > 0 && std::abs(across) > std::abs(along)) {
        const double elapsed = time - pending.startTime;
        if (Zones::inward(edge, across) >= flickMinMM && elapsed <= flickMaxTime) {
            note_ = EngineNote::flick;
            events.push_back(EngineEvent::edgeFlick(edge));
            ignoreUntilLift();
        } else if (elapsed > flickMaxTime) {
            note_ = EngineNote::flickTooSlow;
            events.push_back(EngineEvent::edgeCancelled(edge));
            ignoreUntilLift();
        }
        return;
    }

    if (std::abs(along) >= alongRatio * std::abs(across)) {
        if (!pending.canSlide) {
            note_ = EngineNote::inactiveSlot;
            events.push_back(EngineEvent::edgeCancelled(edge));
            ignoreUntilLift();
            return;
        }
        const double startAlong = Zones::alongPosition(edge, pending.startX, pending.startY);
        events.push_back(EngineEvent::edgeBegan(edge));
        note_ = EngineNote::edgeSliding;
        advance(EdgeActive{pending.id, edge, startAlong, 0, pending.step, false}, t, context, events);
        return;
    }

    if (std::abs(across) > std::abs(along) || distance > undecidedGiveUpMM) {
        note_ = EngineNote::movedAcross;
        events.push_back(EngineEvent::edgeCancelled(edge));
        ignoreUntilLift();
    }
}

void GestureEngine::processEdgeActive(EdgeActive active, std::span<const TouchPoint> touches,
                                      const EngineContext& context, EngineEvents& events) {
    if (touches.empty()) {
        note_ = EngineNote::idle;
        events.push_back(EngineEvent::edgeEnded(active.edge));
        phase_ = Idle{};
        return;
    }
    if (!isSame(touches, active.id)) {
        note_ = EngineNote::secondFinger;
        events.push_back(EngineEvent::edgeEnded(active.edge));
        ignoreUntilLift();
        return;
    }
    if (isPalm(touches.front(), context)) {
        note_ = EngineNote::palm;
        events.push_back(EngineEvent::edgeEnded(active.edge));
        ignoreUntilLift();
        return;
    }
    advance(active, touches.front(), context, events);
}

void GestureEngine::advance(EdgeActive active, const TouchPoint& touch, const EngineContext& context,
                            EngineEvents& events) {
    const Edge edge = active.edge;
    const Feel::Range range = Zones::activeRange(edge, context.width, context.height, context.feel);
    const double along = Zones::alongPosition(edge, touch.x, touch.y);
    const double clamped = range.clamp(along);

    // Once the finger has left the active range the slide adds nothing more until it ends, even when the
    // finger comes back into it.
    if (!active.stopped) {
        active.accumulated += clamped - active.lastAlong;
        active.stopped = clamped != along;
    }
    note_ = active.stopped ? EngineNote::outsideActiveArea : EngineNote::edgeSliding;

    if (!std::isfinite(active.accumulated)) {
        active.accumulated = 0;
    }
    const double whole = std::trunc(active.accumulated / active.step);
    const int steps = static_cast<int>(std::clamp(whole, double{-maxStepsPerFrame}, double{maxStepsPerFrame}));
    for (int i = 0; i < std::abs(steps); ++i) {
        events.push_back(EngineEvent::edgeStep(edge, steps > 0 ? +1 : -1));
    }
    // What is left of the travel, less than one step, keeps its sign; travel past the bound is dropped.
    active.accumulated = std::fmod(active.accumulated, active.step);
    active.lastAlong = clamped;
    phase_ = active;
}

void GestureEngine::processCornerDown(CornerDown down, std::span<const TouchPoint> touches, double time,
                                      const EngineContext& context, EngineEvents& events) {
    if (touches.empty()) {
        phase_ = Idle{};
        const double elapsed = time - down.startTime;
        if (elapsed > tapMaxDuration) {
            note_ = EngineNote::cornerTooLong;
            lastTap_.reset();
        } else if (lastTap_ && lastTap_->corner == down.corner && time - lastTap_->time <= doubleTapWindow(context)) {
            lastTap_.reset();
            note_ = EngineNote::doubleTap;
            events.push_back(EngineEvent::cornerDoubleTap(down.corner));
        } else {
            lastTap_ = Tap{down.corner, time};
            note_ = EngineNote::cornerTapWaiting;
        }
        return;
    }
    if (!isSame(touches, down.id)) {
        note_ = EngineNote::multiFinger;
        lastTap_.reset();
        ignoreUntilLift();
        return;
    }

    const TouchPoint& t = touches.front();
    const double moved = std::hypot(t.x - down.startX, t.y - down.startY);
    const double elapsed = time - down.startTime;
    const bool palm = isPalm(t, context);
    std::optional<EngineNote> rejection;
    if (down.canHold) {
        if (moved <= tapMaxMoveMM && !palm && elapsed >= holdDelay) {
            lastTap_.reset();
            phase_ = CornerHold{t.id, down.corner, t.x, t.y};
            note_ = EngineNote::cornerHold;
            events.push_back(EngineEvent::cornerHoldBegan(down.corner));
            return;
        }
        if (palm) {
            rejection = EngineNote::palm;
        } else if (elapsed > holdDelay) {
            rejection = EngineNote::cornerTooLong;
        } else if (moved > tapMaxMoveMM) {
            rejection = EngineNote::cornerMoved;
        }
    } else {
        if (palm) {
            rejection = EngineNote::palm;
        } else if (elapsed > tapMaxDuration) {
            rejection = EngineNote::cornerTooLong;
        } else if (moved > tapMaxMoveMM) {
            rejection = EngineNote::cornerMoved;
        }
    }
    if (rejection) {
        note_ = *rejection;
        lastTap_.reset();
        ignoreUntilLift();
    }
}

void GestureEngine::processCornerHold(CornerHold hold, std::span<const TouchPoint> touches,
                                      const EngineContext& context, EngineEvents& events) {
    if (touches.empty()) {
        note_ = EngineNote::idle;
        events.push_back(EngineEvent::cornerHoldEnded(hold.corner));
        phase_ = Idle{};
        return;
    }
    const TouchPoint& t = touches.front();
    if (!isSame(touches, hold.id) || isPalm(t, context)) {
        note_ = isSame(touches, hold.id) ? EngineNote::palm : EngineNote::secondFinger;
        events.push_back(EngineEvent::cornerHoldEnded(hold.corner));
        ignoreUntilLift();
        return;
    }
    if (std::hypot(t.x - hold.startX, t.y - hold.startY) > holdMaxDriftMM) {
        note_ = EngineNote::cornerMoved;
        events.push_back(EngineEvent::cornerHoldEnded(hold.corner));
        ignoreUntilLift();
    }
}

EngineEvents GestureEngine::reset(bool fingersLifted) {
    EngineEvents events;
    if (const auto* hold = std::get_if<CornerHold>(&phase_)) {
        events.push_back(EngineEvent::cornerHoldEnded(hold->corner));
    } else if (const auto* active = std::get_if<EdgeActive>(&phase_)) {
        events.push_back(EngineEvent::edgeEnded(active->edge));
    } else if (const auto* pending = std::get_if<EdgePending>(&phase_)) {
        events.push_back(EngineEvent::edgeCancelled(pending->edge));
    }
    if (fingersLifted) {
        phase_ = Idle{};
    } else {
        phase_ = IgnoredUntilLift{};
    }
    lastTap_.reset();
    note_ = EngineNote::idle;
    return events;
}

bool GestureEngine::isBusy() const {
    const bool following = !std::holds_alternative<Idle>(phase_) && !std::holds_alternative<IgnoredUntilLift>(phase_);
    return following || lastTap_.has_value();
}

std::optional<Edge> GestureEngine::currentEdge() const {
    if (const auto* pending = std::get_if<EdgePending>(&phase_)) {
        return pending->edge;
    }
    if (const auto* active = std::get_if<EdgeActive>(&phase_)) {
        return active->edge;
    }
    return std::nullopt;
}

std::optional<double> GestureEngine::clickHoldDeadline(double now, double doubleTapWindow) const {
    if (isCornerDown()) {
        return now + doubleTapWindow;
    }
    if (lastTap_ && now - lastTap_->time <= doubleTapWindow) {
        return lastTap_->time + doubleTapWindow;
    }
    return std::nullopt;
}

} // namespace ferlune
