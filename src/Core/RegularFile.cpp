#include "RegularFile.h"

#include "GestureCore/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferlune {

std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::uintmax_t limit) {
    int raw;
    do {
        // Non-blocking, so that opening a FIFO without a writer returns at once instead of waiting for one.
        raw = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (raw < 0 && errno == EINTR);
    FileDescriptor fd(raw);
    if (!fd) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > limit) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // The file may have grown since fstat.
        if (bytes.size() > limit) {
            return std::nullopt;
        }
    }
    return bytes;
}

} // namespace ferlune
