#include "CallSettings.h"

#include "JsonRead.h"

#include <nlohmann/json.hpp>

namespace ferlune {

std::optional<CallSettings> CallSettings::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    CallSettings call;
    call.autoPreset = json::boolean(value, "autoPreset").value_or(call.autoPreset);
    call.presetID = json::string(value, "presetID").value_or(call.presetID);
    call.muteOnStart = json::boolean(value, "muteOnStart").value_or(call.muteOnStart);
    call.badge = json::enumCase<MicBadgeMode>(value, "badge").value_or(call.badge);
    return call;
}

nlohmann::json CallSettings::toJson() const {
    return nlohmann::json{
        {"autoPreset", autoPreset},
        {"presetID", presetID},
        {"muteOnStart", muteOnStart},
        {"badge", std::string(rawValue(badge))},
    };
}

} // namespace ferlune
