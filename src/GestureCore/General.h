#pragma once

#include "ModifierKey.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// Application-wide switches, stored under "general".
struct General {
    bool paused = false;
    bool typingGuard = true;
    bool ignoreWhileClickHeld = true;
    std::vector<std::string> pausedApps; // bundle identifiers: gestures are off while one of them is in front
    bool modifierLayers = false;
    ModifierKey layerKey1 = ModifierKey::command;
    ModifierKey layerKey2 = ModifierKey::control;
    bool clipboardHistory = false;
    bool externalTrackpads = true;
    bool tutorialDone = false;
    bool appVolumePanel = false;

    // Option gives fine steps only while neither layer key is option, whether or not layers are switched on.
    bool optionForFineSteps() const { return layerKey1 != ModifierKey::option && layerKey2 != ModifierKey::option; }

    // Fails only when `value` is not an object. After reading, the two layer keys differ: a second key equal to
    // the first becomes control, or command when the first is control.
    static std::optional<General> fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    friend bool operator==(const General&, const General&) = default;
};

} // namespace ferlune
