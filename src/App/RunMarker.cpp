#include "RunMarker.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace ferlune {

RunMarker::RunMarker(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code error;
    previousEndedCleanly_ = !std::filesystem::exists(file_, error);
    std::filesystem::create_directories(file_.parent_path(), error);
    // A marker that cannot be written only costs the next start its check.
    std::ofstream(file_) << ::getpid() << '\n';
}

void RunMarker::markCleanQuit() {
    std::error_code error;
    std::filesystem::remove(file_, error);
}

std::filesystem::path RunMarker::defaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/') {
        return std::filesystem::path(runtime) / "ferlune" / "running";
    }
    return std::filesystem::temp_directory_path() / ("ferlune-" + std::to_string(::getuid())) / "running";
}

} // namespace ferlune
