#include "AppProfile.h"

#include "JsonRead.h"

#include <nlohmann/json.hpp>

namespace ferlune {

std::optional<AppProfile> AppProfile::fromJson(const nlohmann::json& value) {
    auto bundleID = json::string(value, "bundleID");
    if (!bundleID) {
        return std::nullopt;
    }
    AppProfile profile;
    auto idText = json::string(value, "id");
    auto id = idText ? Uuid::parse(*idText) : std::nullopt;
    profile.id = id ? *id : Uuid::random();
    profile.name = json::string(value, "name").value_or(*bundleID);
    profile.bundleID = std::move(*bundleID);
    profile.enabled = json::boolean(value, "enabled").value_or(false);
    profile.overrides = readSlotMap(json::member(value, "overrides")).value_or(SlotMap{});
    return profile;
}

nlohmann::json AppProfile::toJson() const {
    return nlohmann::json{
        {"id", id.string()},
        {"bundleID", bundleID},
        {"name", name},
        {"enabled", enabled},
        {"overrides", slotMapJson(overrides)},
    };
}

} // namespace ferlune
