#pragma once

#include "Clip.h"

#include <atomic>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferlune {

// The favourite clips file "pinned-clips.json": one compact JSON array, one object per favourite:
//   {"id": "<UUID>", "item": {"text": {"_0": "<text>"}} or {"image": {"_0": "<Base64>"}},
//    "source": "<path>" (left out when there is none), "date": <seconds since 2001-01-01 00:00 UTC>}
// A text that is not UTF-8 has its exact bytes beside it: {"text": {"_0": "<text with U+FFFD>"}, "bytes": "<Base64>"}.
// Reading is strict: one element that cannot be read makes the whole file unreadable.
namespace PinnedClipsFile {

// Seconds between 1970-01-01 and 2001-01-01, the file's reference date.
inline constexpr double referenceDate = 978307200;
// A larger file is not read: thirty favourites of the largest image the history keeps, in Base64, fit.
inline constexpr std::size_t maxFileBytes = std::size_t{1} << 30;
// A picture of at least this much Base64 text is read back from the file when it is first needed (shown, pasted,
// saved) instead of being held from the start.
inline constexpr std::size_t storedPictureBytes = 64 * 1024;

enum class Status {
    decoded, // read and decoded
    missing, // no file: no favourites
    damaged, // there is a file that could not be read or decoded: no favourites
    stopped, // reading was given up on request: no favourites
};

struct Loaded {
    std::vector<Clip> clips;
    Status status = Status::missing;
    // Where a damaged file was copied, when it was.
    std::optional<std::filesystem::path> copiedTo;
    // What was wrong with a damaged file, for one line on stderr.
    std::string problem;

    // Saving over the file would lose favourites that could not be read and were not kept elsewhere.
    bool mayOverwrite() const { return status == Status::decoded || status == Status::missing || copiedTo.has_value(); }
};

std::string encode(const std::vector<Clip>& clips);
// None when the bytes are not such an array or any element cannot be read; `problem` then says why. Gives up soon
// after `stop` is set (a file of hundreds of megabytes takes seconds), and then gives none too.
std::optional<std::vector<Clip>> decode(std::string_view bytes, std::string* problem = nullptr,
                                        const std::atomic<bool>* stop = nullptr);

// Reads the file. A damaged one is first copied aside ("pinned-clips.corrupt-<seconds>.json" beside it, never over
// an earlier copy), unless an earlier copy holds the same bytes; `now` gives those seconds since 1970. Gives up
// soon after `stop` is set. Large pictures are checked and left in the file, which stays open for them (a save's
// rename leaves the bytes read there): `pictureLost` is told, on the thread that asked for the picture, when one
// can no longer be read back as it was.
Loaded load(const std::filesystem::path& file, const std::function<std::time_t()>& now = {},
            const std::atomic<bool>* stop = nullptr, ClipItem::Lost pictureLost = {});
// Writes the file through a temporary file and a rename, readable by the user only. False on failure.
bool save(const std::vector<Clip>& clips, const std::filesystem::path& file);

} // namespace PinnedClipsFile

} // namespace ferlune
