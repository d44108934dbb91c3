#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ferlune {

// The whole of a regular file of at most `limit` bytes; none for anything else: a missing file, a folder, a FIFO
// (refused at once, never waited on), a device, a file too large, a read error.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::uintmax_t limit);

} // namespace ferlune
