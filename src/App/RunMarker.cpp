#include "RunMarker.h"

#include "GestureCore/RegularFile.h"
#include "RuntimeFolder.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ferlune {

RunMarker::RunMarker(std::filesystem::path file) : file_(std::move(file)) {
    struct stat info {};
    previousEndedCleanly_ = ::lstat(file_.c_str(), &info) != 0;
    // A marker that cannot be written only costs the next start its check. Whatever holds its name is replaced,
    // never written through.
    if (!RuntimeFolder::prepare(file_.parent_path())) {
        RegularFile::write(file_, std::to_string(::getpid()) + "\n", RegularFile::Links::refuse, 0600);
    }
}

void RunMarker::markCleanQuit() {
    ::unlink(file_.c_str());
}

std::filesystem::path RunMarker::defaultPath() {
    return RuntimeFolder::path() / "running";
}

} // namespace ferlune
