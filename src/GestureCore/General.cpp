#include "General.h"

#include "JsonRead.h"

#include <nlohmann/json.hpp>

namespace ferlune {

std::optional<General> General::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    General g;
    g.paused = json::boolean(value, "paused").value_or(g.paused);
    g.typingGuard = json::boolean(value, "typingGuard").value_or(g.typingGuard);
    g.ignoreWhileClickHeld = json::boolean(value, "ignoreWhileClickHeld").value_or(g.ignoreWhileClickHeld);
    g.pausedApps = json::stringList(json::member(value, "pausedApps")).value_or(std::vector<std::string>{});
    g.modifierLayers = json::boolean(value, "modifierLayers").value_or(g.modifierLayers);
    g.layerKey1 = json::enumCase<ModifierKey>(value, "layerKey1").value_or(g.layerKey1);
    g.layerKey2 = json::enumCase<ModifierKey>(value, "layerKey2").value_or(g.layerKey2);
    g.clipboardHistory = json::boolean(value, "clipboardHistory").value_or(g.clipboardHistory);
    g.externalTrackpads = json::boolean(value, "externalTrackpads").value_or(g.externalTrackpads);
    g.tutorialDone = json::boolean(value, "tutorialDone").value_or(g.tutorialDone);
    g.appVolumePanel = json::boolean(value, "appVolumePanel").value_or(g.appVolumePanel);
    if (g.layerKey1 == g.layerKey2) {
        g.layerKey2 = g.layerKey1 == ModifierKey::control ? ModifierKey::command : ModifierKey::control;
    }
    return g;
}

nlohmann::json General::toJson() const {
    return nlohmann::json{
        {"paused", paused},
        {"typingGuard", typingGuard},
        {"ignoreWhileClickHeld", ignoreWhileClickHeld},
        {"pausedApps", pausedApps},
        {"modifierLayers", modifierLayers},
        {"layerKey1", std::string(rawValue(layerKey1))},
        {"layerKey2", std::string(rawValue(layerKey2))},
        {"clipboardHistory", clipboardHistory},
        {"externalTrackpads", externalTrackpads},
        {"tutorialDone", tutorialDone},
        {"appVolumePanel", appVolumePanel},
    };
}

} // namespace ferlune
