#pragma once

#include "GestureCore/EngineContext.h"
#include "GestureCore/Layer.h"

#include <optional>
#include <string>

namespace ferlune::tool {

// How `replay --settings` builds its engine context: the settings file decoded without side effects (no copy
// aside), then the context the coordinator would build for that application and modifier layer, with the
// keyboard backlight usable, outside tutorial mode and nothing blocked.
struct SettingsReplayOptions {
    static constexpr double defaultWidthMM = 120;
    static constexpr double defaultHeightMM = 75;

    std::string path;
    std::optional<std::string> bundleID;
    Layer layer = Layer::base;
    double widthMM = defaultWidthMM;
    double heightMM = defaultHeightMM;
};

// None, with a message naming the file in `error`, when the file is missing or does not decode.
std::optional<EngineContext> contextFromSettingsFile(const SettingsReplayOptions& options, std::string& error);

// A surface length given on the command line: a finite number above zero, at most EngineContext::maxSurfaceMM.
std::optional<double> parseLengthMM(const std::string& text);

} // namespace ferlune::tool
