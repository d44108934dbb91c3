#pragma once

#include "Settings.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ferlune {

// Reading and writing the settings file. Stateless; callable from any thread (it blocks for the file work).
namespace SettingsIO {

// The bytes are not JSON, or the top-level value is not an object.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class LoadStatus {
    decoded,     // the file was read and decoded
    missing,     // there is no file: the defaults, nothing else happens
    undecodable, // the file was read but does not decode: copied aside, defaults
    unreadable,  // the file exists but could not be read: copy aside attempted, defaults
};

struct LoadResult {
    Settings settings;
    LoadStatus status = LoadStatus::missing;
    std::optional<std::filesystem::path> copiedTo; // the copy aside, when one was made
    std::string problem;                           // why the file was not used, for a log line

    // Saving over the file would lose settings that could not be read and were not copied aside.
    bool mayOverwrite() const { return status != LoadStatus::unreadable || copiedTo.has_value(); }
};

// Pretty-printed JSON (two-space indent) with every object's keys sorted, ending in a newline. Text that is not
// valid UTF-8 (names taken from the desktop) is written with U+FFFD in place of the bad bytes.
std::string encode(const Settings& settings);

// Reads the bytes by the forgiving rules of the settings file, then migrate(). Throws DecodeError.
Settings decode(std::string_view bytes);

// Never fails. `now` gives the seconds since 1970 used in the name of a copy aside.
LoadResult load(const std::filesystem::path& file, const std::function<std::time_t()>& now = {});

// Creates the folder, then writes the file atomically and durably: a temporary file in the same folder, flushed
// to disk, renamed over the old one. On failure the old file is untouched, no temporary file is left behind and
// std::system_error is thrown.
void save(const Settings& settings, const std::filesystem::path& file);
// The same for any bytes: `file` is replaced whole or not at all, and a link or file an attacker placed under
// its name is replaced, never written through.
void writeAtomically(const std::filesystem::path& file, std::string_view bytes);

// Where a copy aside of `file` goes: "settings.json" becomes "settings.corrupt-<seconds>.json".
std::filesystem::path copyAsidePath(const std::filesystem::path& file, std::time_t seconds);

} // namespace SettingsIO

} // namespace ferlune
