#pragma once

#include <filesystem>
#include <string>

namespace ferlune {

// The one-line file the debug switches leave, "ferlune-debug.txt" in the temporary folder. It is written whole
// under a fresh unpredictable name and renamed into place, so no one can make Ferlune write through a file or link
// planted under the fixed name.
namespace DebugFile {

inline constexpr const char* fileName = "ferlune-debug.txt";

std::filesystem::path path();
// Replaces the file with `line` and a newline (a link at its name is replaced, never followed); false when it
// could not.
bool write(const std::string& line, const std::filesystem::path& file = path());

} // namespace DebugFile

} // namespace ferlune
