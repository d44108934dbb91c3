#include "DebugFile.h"

#include "GestureCore/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace ferlune::DebugFile {

std::filesystem::path path() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        folder = "/tmp";
    }
    return folder / "ferlune-debug.txt";
}

bool write(const std::string& line, const std::filesystem::path& file) {
    std::string pattern = (file.parent_path() / ".ferlune-debug.XXXXXX").string();
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) {
        return false;
    }
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::unlink(pattern.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // rename replaces a link at the fixed name itself, never what it points to.
    if (!fd.close() || ::rename(pattern.c_str(), file.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    return true;
}

} // namespace ferlune::DebugFile
