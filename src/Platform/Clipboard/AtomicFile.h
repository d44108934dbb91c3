#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ferlune {

// Small files written whole: never half-written, never through a name someone else may have placed.
namespace AtomicFile {

// Creates the folder, writes `bytes` to a new temporary file beside `path` with permissions `mode`, flushes it and
// renames it over `path`. A symbolic link at `path` is replaced, never followed. False on failure, with the old
// file untouched and no temporary file left behind.
bool write(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Writes `bytes` to a new file at `path` (mode 0600); never replaces anything that is there already.
bool writeNew(const std::filesystem::path& path, std::string_view bytes);

// The whole content of the regular file at `path`; none with errno set when it cannot be read (ENOENT when there
// is no file; EISDIR or EINVAL for something that is not a regular file, which is never read).
std::optional<std::string> read(const std::filesystem::path& path);

} // namespace AtomicFile

} // namespace ferlune
