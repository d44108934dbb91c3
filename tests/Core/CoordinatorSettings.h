#pragma once

#include "GestureCore/Settings.h"
#include "Platform/Desktop/RunningApp.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ferlune {

// Settings the coordinator's tests share.
inline Settings withEdge(Edge edge, ActionConfig config, Settings settings = Settings()) {
    settings.global.set(slotFor(edge), std::move(config));
    return settings;
}

// Layers on, with tabs on the right edge in the command layer and desktops in the control layer.
inline Settings layered() {
    Settings settings;
    settings.general.modifierLayers = true;
    settings.commandLayer.set(Slot::edgeRight, ActionConfig(ActionKind::tabs));
    settings.controlLayer.set(Slot::edgeRight, ActionConfig(ActionKind::spaces));
    return settings;
}

inline RunningApp app(std::int64_t pid, std::string bundleID) {
    return RunningApp{pid, bundleID, bundleID + " app", std::nullopt};
}

// The favourite applications on an edge: a slide that ends brings the selected one forward (the simulated desktop
// runs none of them, so it is launched), one that is cancelled takes nothing. A step takes 12 mm.
inline Settings favouritesOn(Edge edge, Settings settings = Settings()) {
    return withEdge(
        edge, ActionConfig::appSwitcher(std::vector<std::string>{"file:///apps/a.desktop", "file:///apps/b.desktop"}),
        std::move(settings));
}

} // namespace ferlune
