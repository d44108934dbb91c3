/*
 * Finds the debug file's path in the temporary folder, falling back to /tmp when none is reported,
 * and writes a line to it through RegularFile with links refused and owner-only read-write mode
 * 0600.
 */
#include "DebugFile.h"

#include "GestureCore/RegularFile.h"

#include <system_error>

namespace ferlune::DebugFile {

std::filesystem::path path() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        folder = "/tmp";
    }
    return folder / fileName;
}

bool write(const std::string& line, const std::filesystem::path& file) {
    return static_cast<bool>(RegularFile::write(file, line + "\n", RegularFile::Links::refuse, 0600));
}

} // namespace ferlune::DebugFile
