#pragma once

#include <cstdint>
#include <optional>

namespace ferlune {

// The parent of a process, read from /proc; none when it cannot be read. Any thread.
std::optional<std::int64_t> parentProcess(std::int64_t pid);

} // namespace ferlune
