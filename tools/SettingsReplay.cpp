#include "SettingsReplay.h"

#include "GestureCore/EngineContextBuilder.h"
#include "GestureCore/SettingsIO.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ferlune::tool {

std::optional<EngineContext> contextFromSettingsFile(const SettingsReplayOptions& options, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(options.path, ec)) {
        error = "cannot read settings " + options.path + ": no such file";
        return std::nullopt;
    }
    std::ifstream in(options.path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || in.bad()) {
        error = "cannot read settings " + options.path;
        return std::nullopt;
    }
    try {
        const Settings settings = SettingsIO::decode(bytes.str());
        EngineContextInputs inputs;
        inputs.bundleID = options.bundleID;
        inputs.layer = options.layer;
        inputs.width = options.widthMM;
        inputs.height = options.heightMM;
        inputs.keyboardBacklightUsable = true;
        inputs.tutorialMode = false;
        inputs.blocked = false;
        return buildEngineContext(settings, inputs);
    } catch (const SettingsIO::DecodeError& e) {
        error = "settings " + options.path + ": " + e.what();
        return std::nullopt;
    }
}

std::optional<double> parseLengthMM(const std::string& text) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != text.size() || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace ferlune::tool
