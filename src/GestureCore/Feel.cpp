#include "Feel.h"

#include "JsonRead.h"

#include <nlohmann/json.hpp>

namespace ferlune {

namespace {
// The palm threshold's range has no named constant of its own.
constexpr Feel::Range palmThresholdRange{10, 60};
} // namespace

Feel Feel::clamped() const {
    Feel result = *this;
    result.edgeWidthMM = edgeWidthRange.clamp(edgeWidthMM);
    result.cornerSizeMM = cornerSizeRange.clamp(cornerSizeMM);
    if (result.cornerSizeMM < result.edgeWidthMM) {
        result.cornerSizeMM = result.edgeWidthMM;
    }
    result.levelStepMM = levelStepRange.clamp(levelStepMM);
    result.discreteStepMM = discreteStepRange.clamp(discreteStepMM);
    result.doubleTapMS = doubleTapRange.clamp(doubleTapMS);
    result.palmThreshold = palmThresholdRange.clamp(palmThreshold);
    return result;
}

ActiveArea Feel::activeArea(Edge edge) const {
    const ActiveArea* entry = activeAreas.find(edge);
    return entry ? entry->normalized() : ActiveArea{0, 1};
}

std::optional<Feel> Feel::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    Feel feel;
    feel.edgeWidthMM = json::number(value, "edgeWidthMM").value_or(feel.edgeWidthMM);
    feel.cornerSizeMM = json::number(value, "cornerSizeMM").value_or(feel.cornerSizeMM);
    feel.levelStepMM = json::number(value, "levelStepMM").value_or(feel.levelStepMM);
    feel.discreteStepMM = json::number(value, "discreteStepMM").value_or(feel.discreteStepMM);
    feel.doubleTapMS = json::number(value, "doubleTapMS").value_or(feel.doubleTapMS);
    feel.haptics = json::enumCase<HapticLevel>(value, "haptics").value_or(HapticLevel::medium);
    feel.showOtherHUD = json::boolean(value, "showOtherHUD").value_or(feel.showOtherHUD);
    feel.palmThreshold = json::number(value, "palmThreshold").value_or(feel.palmThreshold);
    feel.showNowPlaying = json::boolean(value, "showNowPlaying").value_or(feel.showNowPlaying);
    if (const nlohmann::json* areas = json::member(value, "activeAreas"); areas && areas->is_object()) {
        for (const auto& [key, entry] : areas->items()) {
            auto edge = fromRawValue<Edge>(key);
            auto area = ActiveArea::fromJson(entry);
            if (edge && area) {
                feel.activeAreas.set(*edge, *area);
            }
        }
    }
    return feel;
}

nlohmann::json Feel::toJson() const {
    nlohmann::json areas = nlohmann::json::object();
    activeAreas.forEach([&](Edge edge, const ActiveArea& area) { areas[std::string(rawValue(edge))] = area.toJson(); });
    return nlohmann::json{
        {"edgeWidthMM", edgeWidthMM},       {"cornerSizeMM", cornerSizeMM}, {"levelStepMM", levelStepMM},
        {"discreteStepMM", discreteStepMM}, {"doubleTapMS", doubleTapMS},   {"haptics", std::string(rawValue(haptics))},
        {"activeAreas", std::move(areas)},  {"showOtherHUD", showOtherHUD}, {"palmThreshold", palmThreshold},
        {"showNowPlaying", showNowPlaying},
    };
}

} // namespace ferlune
