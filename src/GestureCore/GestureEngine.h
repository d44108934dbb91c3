#pragma once

#include "Corner.h"
#include "Edge.h"
#include "EngineContext.h"
#include "EngineEvents.h"
#include "EngineNote.h"
#include "TouchPoint.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace ferlune {

// The state machine of one trackpad: contact frames in, gesture events out. It follows one finger at a time
// (the first contact, and only while it is the sole one) from touch-down to lift. Every transition sets a note
// that names the reason, which the live monitor shows. Pure logic: time comes with each frame (seconds of
// monotonic time), lengths are mm. A plain value, copied freely; not thread-safe, one caller at a time.
class GestureEngine {
public:
    // An edge candidate is decided only once the finger is this far from where it landed.
    static constexpr double decideDistanceMM = 1.5;
    // A slide needs the movement along the edge to be at least this many times the movement across it.
    static constexpr double alongRatio = 1.3;
    // An edge candidate that is neither a slide nor a flick is given up beyond this distance.
    static constexpr double undecidedGiveUpMM = 5;
    // A corner touch that moves farther is neither a tap nor a hold.
    static constexpr double tapMaxMoveMM = 2.5;
    // A corner tap must lift within this many seconds.
    static constexpr double tapMaxDuration = 0.3;
    // Seconds a still finger on a hold corner rests before a hold begins.
    static constexpr double holdDelay = 0.35;
    // A hold ends when the finger drifts farther than this from where the hold began.
    static constexpr double holdMaxDriftMM = 8;
    // Minimum inward travel of a flick.
    static constexpr double flickMinMM = 6;
    // Seconds after landing within which a flick must reach its travel.
    static constexpr double flickMaxTime = 0.25;
    // Shortest step of a slide, whatever the settings say, so that a tiny jitter cannot fire a burst of steps.
    static constexpr double minimumStepMM = 0.5;
    // Most steps one frame yields; travel beyond them is dropped. A real finger makes a few steps per frame at
    // most; without a bound a surface of absurd size would make one frame step without end.
    static constexpr int maxStepsPerFrame = 64;

    // A finger rests on an edge candidate: where and when it landed, the step length, what the edge allows.
    struct EdgePending {
        static constexpr std::string_view name = "edgePending";
        std::int32_t id = 0;
        Edge edge = Edge::left;
        double startX = 0;
        double startY = 0;
        double step = 0;
        double startTime = 0;
        bool canSlide = false;
        bool canFlick = false;
        friend bool operator==(const EdgePending&, const EdgePending&) = default;
    };
    // A slide. lastAlong is clamped to the active range; accumulated is travel not yet turned into steps
    // (signed); stopped is set once the finger has left the active range.
    struct EdgeActive {
        static constexpr std::string_view name = "edgeActive";
        std::int32_t id = 0;
        Edge edge = Edge::left;
        double lastAlong = 0;
        double accumulated = 0;
        double step = 0;
        bool stopped = false;
        friend bool operator==(const EdgeActive&, const EdgeActive&) = default;
    };
    // A finger rests on an active corner.
    struct CornerDown {
        static constexpr std::string_view name = "cornerDown";
        std::int32_t id = 0;
        Corner corner = Corner::topLeft;
        double startX = 0;
        double startY = 0;
        double startTime = 0;
        bool canHold = false;
        friend bool operator==(const CornerDown&, const CornerDown&) = default;
    };
    // A hold; the start point is where the hold began, not where the finger landed.
    struct CornerHold {
        static constexpr std::string_view name = "cornerHold";
        std::int32_t id = 0;
        Corner corner = Corner::topLeft;
        double startX = 0;
        double startY = 0;
        friend bool operator==(const CornerHold&, const CornerHold&) = default;
    };
    struct Idle {
        static constexpr std::string_view name = "idle";
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    // Every contact is ignored until all fingers have lifted.
    struct IgnoredUntilLift {
        static constexpr std::string_view name = "ignoredUntilLift";
        friend bool operator==(const IgnoredUntilLift&, const IgnoredUntilLift&) = default;
    };
    using Phase = std::variant<Idle, IgnoredUntilLift, EdgePending, EdgeActive, CornerDown, CornerHold>;

    static std::string_view phaseName(const Phase& phase);

    // One frame: every contact touching the surface (empty when all fingers lifted) and its time in seconds.
    // Returns the frame's events in the order they happened, usually none.
    EngineEvents process(std::span<const TouchPoint> touches, double time, const EngineContext& context);
    // Ends whatever is under way. With fingersLifted false the contacts still down stay ignored until they lift.
    EngineEvents reset(bool fingersLifted);

    const Phase& phase() const { return phase_; }
    EngineNote note() const { return note_; }
    // While a gesture is under way or a first corner tap waits for its second.
    bool isBusy() const;
    bool isSliding() const { return std::holds_alternative<EdgeActive>(phase_); }
    bool isCornerDown() const { return std::holds_alternative<CornerDown>(phase_); }
    std::optional<Edge> currentEdge() const;
    // Until when physical clicks are to be held back, so that a click landing with a corner tap can be dropped
    // when the tap turns out to be a double tap. doubleTapWindow is feel.doubleTapMS / 1000.
    std::optional<double> clickHoldDeadline(double now, double doubleTapWindow) const;

private:
    // The first tap of a possible double tap: its corner and the time its finger lifted.
    struct Tap {
        Corner corner;
        double time;
    };

    // The phase handlers take their payload by value: they replace phase_ while still reading it.
    void processIdle(std::span<const TouchPoint> touches, double time, const EngineContext& context,
                     EngineEvents& events);
    void processEdgePending(EdgePending pending, std::span<const TouchPoint> touches, double time,
                            const EngineContext& context, EngineEvents& events);
    void processEdgeActive(EdgeActive active, std::span<const TouchPoint> touches, const EngineContext& context,
                           EngineEvents& events);
    void processCornerDown(CornerDown down, std::span<const TouchPoint> touches, double time,
                           const EngineContext& context, EngineEvents& events);
    void processCornerHold(CornerHold hold, std::span<const TouchPoint> touches, const EngineContext& context,
                           EngineEvents& events);
    // One frame of a slide: adds the travel along the edge and turns it into steps.
    void advance(EdgeActive active, const TouchPoint& touch, const EngineContext& context, EngineEvents& events);
    void ignoreUntilLift() { phase_ = IgnoredUntilLift{}; }

    Phase phase_ = Idle{};
    std::optional<Tap> lastTap_;
    EngineNote note_ = EngineNote::idle;
};

} // namespace ferlune
