#include "SettingsReplay.h"

#include "GestureCore/EngineContextBuilder.h"
#include "GestureCore/SettingsIO.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ferlune::tool {

std::optional<EngineContext> contextFromSettingsFile(const SettingsReplayOptions& options, std::string& error) {
    std::error_code ec;
    // A pipe is fine (a shell's process substitution hands one over); a folder is not.
    if (std::filesystem::is_directory(options.path, ec)) {
        error = "cannot read settings " + options.path + ": it is a folder";
        return std::nullopt;
    }
    std::ifstream in(options.path, std::ios::binary);
    if (!in) {
        error = "cannot read settings " + options.path + ": " + std::generic_category().message(errno);
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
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
    if (used != text.size() || !std::isfinite(value) || value <= 0 || value > EngineContext::maxSurfaceMM) {
        return std::nullopt;
    }
    return value;
}

} // namespace ferlune::tool
