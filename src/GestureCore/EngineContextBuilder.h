#pragma once

#include "EngineContext.h"
#include "Layer.h"
#include "Settings.h"

#include <optional>
#include <string>

namespace ferlune {

// What the coordinator knows of one frame besides the settings.
struct EngineContextInputs {
    std::optional<std::string> bundleID; // the front application's; ignored in tutorial mode
    Layer layer = Layer::base;           // picked from the held modifier keys; ignored in tutorial mode
    double width = 0;                    // the trackpad's surface, mm
    double height = 0;
    // What the desktop has; slots whose kind needs anything else are inactive.
    EnumSet<DesktopFacility> facilities = EnumSet<DesktopFacility>::all();
    bool tutorialMode = false; // no application, base layer, no holds and no flicks
    bool blocked = false;      // no new gesture may start
};

// Step lengths for an app switcher with favourites: the side between the two corner bands shared among the
// favourites plus one, kept within these bounds (mm).
inline constexpr double appSwitcherMinStepMM = 5;
inline constexpr double appSwitcherMaxStepMM = 25;

// The engine context for one frame, from the effective settings (the call preset already laid over them when a
// call overlay is in force).
EngineContext buildEngineContext(const Settings& settings, const EngineContextInputs& inputs);

} // namespace ferlune
