#pragma once

#include "ActiveArea.h"
#include "Edge.h"
#include "EnumMap.h"
#include "HapticLevel.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace ferlune {

// The gesture tuning: band depths, step lengths, double-tap time, palm size, haptic strength, the reacting part
// of each edge and two display switches. Lengths in mm; doubleTapMS in milliseconds; palmThreshold in the unit
// of TouchPoint::majorAxis, compared unconverted.
struct Feel {
    struct Range {
        double lower;
        double upper;
        constexpr double clamp(double v) const { return v < lower ? lower : (v > upper ? upper : v); }
    };
    static constexpr Range edgeWidthRange{4, 16};
    static constexpr Range cornerSizeRange{8, 20};
    static constexpr Range levelStepRange{2, 10};
    static constexpr Range discreteStepRange{6, 25};
    static constexpr Range doubleTapRange{200, 600};

    double edgeWidthMM = 8;
    double cornerSizeMM = 12;
    double levelStepMM = 4;
    double discreteStepMM = 12;
    double doubleTapMS = 350;
    HapticLevel haptics = HapticLevel::medium;
    EnumMap<Edge, ActiveArea> activeAreas;
    bool showOtherHUD = false;
    double palmThreshold = 22;
    bool showNowPlaying = false;

    // Every number brought into its range; the corner size is then raised to the clamped edge width.
    Feel clamped() const;

    // The edge's reacting part, normalised; the whole edge when it has no entry.
    ActiveArea activeArea(Edge edge) const;

    // Fails only when `value` is not an object; every other field falls back to its default on its own.
    static std::optional<Feel> fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    friend bool operator==(const Feel&, const Feel&) = default;
};

} // namespace ferlune
