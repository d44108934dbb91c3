#pragma once

#include "RegularFile.h"
#include "Settings.h"

#include <cstddef>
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

// A settings file larger than this is unreadable: the real one takes a few kilobytes. Such a file is moved aside
// by renaming it rather than copied.
inline constexpr std::size_t maxFileBytes = std::size_t{4} << 20;
// The real file nests objects and lists a few levels deep; a file nested deeper is refused before it is parsed,
// at once, rather than built and walked level by level.
inline constexpr int maxNesting = 64;
// A temporary file of a save that was killed part way is removed by the next load once it is this many seconds
// old; a younger one may belong to a save running now.
inline constexpr double staleTemporarySeconds = 60;

// The bytes are not JSON, or the top-level value is not an object.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class LoadStatus {
    decoded,     // the file was read and decoded
    missing,     // there is no file: the defaults, nothing else happens
    undecodable, // the file was read but does not decode: copied aside, defaults
    unreadable,  // the file exists but could not be read (or is too large): copy or move aside attempted, defaults
};

struct LoadResult {
    Settings settings;
    LoadStatus status = LoadStatus::missing;
    // Where the unusable file's bytes are kept: the copy (or the moved file) made now, or an earlier copy that
    // holds the same bytes.
    std::optional<std::filesystem::path> copiedTo;
    std::string problem; // why the file was not used, for a log line
    // What the file held when it could be read (also when it did not decode); none when there was no file or it
    // could not be read. Tells a later edit of the file by another program apart.
    std::optional<std::string> bytes;

    // Saving over the file would lose settings that could not be used and were not copied aside.
    bool mayOverwrite() const {
        return status == LoadStatus::decoded || status == LoadStatus::missing || copiedTo.has_value();
    }
};

// Pretty-printed JSON (two-space indent) with every object's keys sorted, ending in a newline. Text that is not
// valid UTF-8 (names taken from the desktop) is written with U+FFFD in place of the bad bytes.
std::string encode(const Settings& settings);

// Reads the bytes by the forgiving rules of the settings file, then migrate(). Throws DecodeError.
Settings decode(std::string_view bytes);

// Never fails. `now` gives the seconds since 1970 used in the name of a copy aside. Removes the temporary files
// that killed saves left in the folder. A damaged file is copied aside only when no earlier copy holds the same
// bytes, so that the same damage is not copied again at every start.
LoadResult load(const std::filesystem::path& file, const std::function<std::time_t()>& now = {});

// Writes the file whole or not at all (RegularFile::write): a link at its name, into a dotfiles repository say,
// is written through; a folder or FIFO there is left alone and the write fails.
RegularFile::WriteResult write(const Settings& settings, const std::filesystem::path& file);
// The same, throwing std::system_error on failure.
void save(const Settings& settings, const std::filesystem::path& file);

// Where a copy aside of `file` goes: "settings.json" becomes "settings.corrupt-<seconds>.json".
std::filesystem::path copyAsidePath(const std::filesystem::path& file, std::time_t seconds);
// An earlier copy aside of `file` (any "<stem>.corrupt-<seconds>.json" beside it) that holds exactly `bytes`.
std::optional<std::filesystem::path> identicalCopyAside(const std::filesystem::path& file, std::string_view bytes);

} // namespace SettingsIO

} // namespace ferlune
