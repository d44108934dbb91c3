#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ferlune {

// The user defaults' INI file (ours, "Ferlune.conf", and the predecessor's, "Nesk.conf") is read whole by QSettings
// the moment one opens it: a FIFO there would stop the start for good and a huge file would take seconds and
// memory. Each is checked before QSettings sees it.
namespace DefaultsFile {

// A few small values live there: a larger file is not one of ours.
inline constexpr std::size_t maxBytes = std::size_t{1} << 20;

// Why QSettings must not open `file` (a FIFO, a folder, over maxBytes, not a text of sections and keys); none when
// it may, also when there is no file.
std::optional<std::string> problem(const std::filesystem::path& file);

// Why `text` is not an INI file QSettings wrote or a person could have: not UTF-8, control characters, a line
// that is neither a section, "key=value" nor a comment. QSettings would take such garbage in as junk keys and
// write them back.
std::optional<std::string> contentProblem(std::string_view text);

// Before our own file is opened: an unusable one is renamed aside ("Ferlune.conf" becomes
// "Ferlune.corrupt-<seconds>.conf", `now` gives the seconds since 1970), so that the program starts with fresh
// defaults and the old file stays for the user. One line says so on stderr. False when it was unusable and could
// not be moved either: then it must not be opened.
bool setAsideIfUnusable(const std::filesystem::path& file, const std::function<std::time_t()>& now = {});

} // namespace DefaultsFile

} // namespace ferlune
