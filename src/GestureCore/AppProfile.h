#pragma once

#include "SlotMap.h"
#include "Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace ferlune {

// One application's own slot actions, found by bundle identifier (the desktop-file id without ".desktop") and
// switched on or off as a whole. An override of asUsual, or none for a slot, keeps the global action.
struct AppProfile {
    Uuid id = Uuid::random();
    std::string bundleID;
    std::string name;
    bool enabled = false;
    SlotMap overrides;

    // Fails when `value` is not an object or has no string "bundleID". A missing or malformed "id" gives a new
    // random identifier; a missing name the bundle identifier.
    static std::optional<AppProfile> fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    friend bool operator==(const AppProfile&, const AppProfile&) = default;
};

} // namespace ferlune
