#pragma once

#include "MicBadgeMode.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace ferlune {

// The call mode, stored under "call".
struct CallSettings {
    bool autoPreset = false;        // during a call the call preset's slots replace the global ones
    std::string presetID = "calls"; // a built-in preset's raw value or a custom preset's identifier text
    bool muteOnStart = false;
    MicBadgeMode badge = MicBadgeMode::off;

    // Fails only when `value` is not an object. presetID is taken as any text, not looked up.
    static std::optional<CallSettings> fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    friend bool operator==(const CallSettings&, const CallSettings&) = default;
};

} // namespace ferlune
