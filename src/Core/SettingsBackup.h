#pragma once

#include "GestureCore/Settings.h"

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace ferlune {

// A copy of the settings kept beside the settings file before something replaces them all (an import, a restore
// of the defaults), so that even a change no longer undoable can be taken back by hand.
namespace SettingsBackup {

// Copies that could not be named within one second give up after this many tries.
inline constexpr int maxTries = 100;
// The newest copies kept; older ones go when a new one is made.
inline constexpr std::size_t kept = 5;

// Where the copy of `settingsFile` made at `seconds` goes: "settings.json" gives "settings.previous-<seconds>.json",
// then "settings.previous-<seconds>-2.json" and so on for later tries.
std::filesystem::path path(const std::filesystem::path& settingsFile, std::time_t seconds, int attempt = 1);

// Writes `settings` to a new file beside `settingsFile`, never over an existing one, then removes all but the
// newest `kept` copies (newest by the time in their names). The copy's path, or none when no copy could be
// written (then nothing may replace the settings).
std::optional<std::filesystem::path> save(const Settings& settings, const std::filesystem::path& settingsFile,
                                          const std::function<std::time_t()>& now = {});

// The same for a file's bytes as they are (a file edited by another program, which need not even decode).
std::optional<std::filesystem::path> saveBytes(std::string_view bytes, const std::filesystem::path& settingsFile,
                                               const std::function<std::time_t()>& now = {});

// Removes all but the newest `kept` copies of `settingsFile`.
void removeOld(const std::filesystem::path& settingsFile);

} // namespace SettingsBackup

} // namespace ferlune
