#include "SettingsBackup.h"

#include "GestureCore/SettingsIO.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace ferlune::SettingsBackup {

namespace {

enum class Written { yes, exists, failed };

// Creates `file` with `bytes`; an existing file is never touched, a half-written one is removed.
Written writeNew(const std::filesystem::path& file, const std::string& bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno == EEXIST ? Written::exists : Written::failed;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return Written::failed;
    }
    return Written::yes;
}

} // namespace

std::filesystem::path path(const std::filesystem::path& settingsFile, std::time_t seconds, int attempt) {
    std::filesystem::path copy = settingsFile;
    copy.replace_extension();
    copy += ".previous-" + std::to_string(seconds < 0 ? 0 : seconds);
    if (attempt > 1) {
        copy += "-" + std::to_string(attempt);
    }
    copy += ".json";
    return copy;
}

std::optional<std::filesystem::path> save(const Settings& settings, const std::filesystem::path& settingsFile,
                                          const std::function<std::time_t()>& now) {
    std::string bytes;
    try {
        bytes = SettingsIO::encode(settings);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::create_directories(settingsFile.parent_path(), error);
    const std::time_t seconds = now ? now() : std::time(nullptr);
    for (int attempt = 1; attempt <= maxTries; ++attempt) {
        const std::filesystem::path copy = path(settingsFile, seconds, attempt);
        switch (writeNew(copy, bytes)) {
        case Written::yes:
            return copy;
        case Written::exists:
            continue;
        case Written::failed:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace ferlune::SettingsBackup
