#pragma once

#include "Corner.h"
#include "Edge.h"
#include "EnumTable.h"

#include <cstdint>
#include <iosfwd>

namespace ferlune {

// One gesture event. Edge kinds carry an edge, corner kinds a corner, and a step also its direction: +1 toward
// the larger coordinate (up on the side edges, right on the top and bottom edges), -1 the other way. Only the
// payload of the event's kind is meaningful and compared; build events with the named constructors.
struct EngineEvent {
    enum class Kind : std::uint8_t {
        edgeCandidate,
        edgeBegan,
        edgeStep,
        edgeEnded,
        edgeCancelled,
        cornerTouch,
        cornerDoubleTap,
        cornerHoldBegan,
        cornerHoldEnded,
        edgeFlick,
    };

    Kind kind = Kind::edgeCandidate;
    Edge edge = Edge::left;
    Corner corner = Corner::topLeft;
    std::int8_t delta = 0;

    static constexpr EngineEvent edgeCandidate(Edge e) { return ofEdge(Kind::edgeCandidate, e); }
    static constexpr EngineEvent edgeBegan(Edge e) { return ofEdge(Kind::edgeBegan, e); }
    static constexpr EngineEvent edgeStep(Edge e, int direction) {
        EngineEvent event = ofEdge(Kind::edgeStep, e);
        event.delta = direction < 0 ? -1 : 1;
        return event;
    }
    static constexpr EngineEvent edgeEnded(Edge e) { return ofEdge(Kind::edgeEnded, e); }
    static constexpr EngineEvent edgeCancelled(Edge e) { return ofEdge(Kind::edgeCancelled, e); }
    static constexpr EngineEvent edgeFlick(Edge e) { return ofEdge(Kind::edgeFlick, e); }
    static constexpr EngineEvent cornerTouch(Corner c) { return ofCorner(Kind::cornerTouch, c); }
    static constexpr EngineEvent cornerDoubleTap(Corner c) { return ofCorner(Kind::cornerDoubleTap, c); }
    static constexpr EngineEvent cornerHoldBegan(Corner c) { return ofCorner(Kind::cornerHoldBegan, c); }
    static constexpr EngineEvent cornerHoldEnded(Corner c) { return ofCorner(Kind::cornerHoldEnded, c); }

    // True for the kinds whose payload is a corner.
    constexpr bool isCornerEvent() const {
        return kind == Kind::cornerTouch || kind == Kind::cornerDoubleTap || kind == Kind::cornerHoldBegan ||
               kind == Kind::cornerHoldEnded;
    }

    friend constexpr bool operator==(const EngineEvent& a, const EngineEvent& b) {
        if (a.kind != b.kind) {
            return false;
        }
        if (a.isCornerEvent()) {
            return a.corner == b.corner;
        }
        return a.edge == b.edge && (a.kind != Kind::edgeStep || a.delta == b.delta);
    }

private:
    static constexpr EngineEvent ofEdge(Kind k, Edge e) { return {k, e, Corner::topLeft, 0}; }
    static constexpr EngineEvent ofCorner(Kind k, Corner c) { return {k, Edge::left, c, 0}; }
};

template <> struct EnumNames<EngineEvent::Kind> {
    static constexpr std::array<EnumRow<EngineEvent::Kind>, 10> rows{{
        {EngineEvent::Kind::edgeCandidate, "edgeCandidate"},
        {EngineEvent::Kind::edgeBegan, "edgeBegan"},
        {EngineEvent::Kind::edgeStep, "edgeStep"},
        {EngineEvent::Kind::edgeEnded, "edgeEnded"},
        {EngineEvent::Kind::edgeCancelled, "edgeCancelled"},
        {EngineEvent::Kind::cornerTouch, "cornerTouch"},
        {EngineEvent::Kind::cornerDoubleTap, "cornerDoubleTap"},
        {EngineEvent::Kind::cornerHoldBegan, "cornerHoldBegan"},
        {EngineEvent::Kind::cornerHoldEnded, "cornerHoldEnded"},
        {EngineEvent::Kind::edgeFlick, "edgeFlick"},
    }};
};

// Readable form for test failures and logs, e.g. "edgeStep(left, +1)".
std::ostream& operator<<(std::ostream& out, const EngineEvent& event);

} // namespace ferlune
