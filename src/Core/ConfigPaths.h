#pragma once

#include <filesystem>

namespace ferlune {

// Where Ferlune keeps its files. Everything of the user's lives in one folder, `$XDG_CONFIG_HOME/Ferlune/`
// (`~/.config/Ferlune/` when the variable is unset or not an absolute path, as the XDG rules ask).
namespace ConfigPaths {

// The user's configuration root: `$XDG_CONFIG_HOME`, else `$HOME/.config`.
std::filesystem::path configHome();
// Ferlune's own folder: settings.json, pinned-clips.json and the user defaults.
std::filesystem::path folder();
std::filesystem::path settingsFile();
// The user defaults (window state, one-time flags, debug switches) in QSettings' INI format.
std::filesystem::path defaultsFile();

} // namespace ConfigPaths

} // namespace ferlune
