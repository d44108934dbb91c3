#include "SettingsIO.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ferlune::SettingsIO {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    // Closes now, reporting the result: on some file systems a write error only shows at close.
    int close() {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Removes a file that this code created unless the operation that created it completed.
class RemoveUnlessKept {
public:
    explicit RemoveUnlessKept(std::filesystem::path path) : path_(std::move(path)) {}
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    ~RemoveUnlessKept() {
        if (!kept_) {
            ::unlink(path_.c_str());
        }
    }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

std::system_error lastError(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads a whole regular file. Sets errno and returns none on failure; a path that names something other than a
// regular file (a folder, a pipe) fails with EISDIR or EINVAL instead of blocking or reading forever.
std::optional<std::string> readRegularFile(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Writes `bytes` to a new file at `path`; never replaces an existing file. A half-written copy is removed.
bool writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        return false;
    }
    RemoveUnlessKept cleanup(path);
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || fd.close() != 0) {
        return false;
    }
    cleanup.keep();
    return true;
}

std::time_t secondsNow(const std::function<std::time_t()>& now) {
    return now ? now() : std::time(nullptr);
}

} // namespace

std::string encode(const Settings& settings) {
    std::string text = settings.toJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    text.push_back('\n');
    return text;
}

Settings decode(std::string_view bytes) {
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception& e) {
        throw DecodeError(std::string("not valid JSON: ") + e.what());
    }
    auto settings = Settings::fromJson(value);
    if (!settings) {
        throw DecodeError("the top-level JSON value is not an object");
    }
    settings->migrate();
    return std::move(*settings);
}

std::filesystem::path copyAsidePath(const std::filesystem::path& file, std::time_t seconds) {
    std::filesystem::path copy = file;
    copy.replace_extension();
    copy += ".corrupt-" + std::to_string(seconds < 0 ? 0 : seconds) + ".json";
    return copy;
}

LoadResult load(const std::filesystem::path& file, const std::function<std::time_t()>& now) {
    LoadResult result;
    auto bytes = readRegularFile(file);
    if (!bytes) {
        int error = errno;
        if (error == ENOENT) {
            result.status = LoadStatus::missing;
            return result;
        }
        result.status = LoadStatus::unreadable;
        result.problem = std::generic_category().message(error);
        // Whatever can still be read is kept beside the file; usually nothing can, and then the caller must not
        // save over the file (mayOverwrite).
        std::filesystem::path copy = copyAsidePath(file, secondsNow(now));
        if (auto again = readRegularFile(file); again && writeNewFile(copy, *again)) {
            result.copiedTo = copy;
        }
        return result;
    }
    try {
        result.settings = decode(*bytes);
        result.settings.migrate();
        result.status = LoadStatus::decoded;
    } catch (const DecodeError& e) {
        result.status = LoadStatus::undecodable;
        result.problem = e.what();
        // A copy of that name already exists when two loads fail within one second: the earlier copy is kept.
        std::filesystem::path copy = copyAsidePath(file, secondsNow(now));
        if (writeNewFile(copy, *bytes)) {
            result.copiedTo = copy;
        }
    }
    return result;
}

void save(const Settings& settings, const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        throw std::system_error(ec, "cannot create the folder " + folder.string());
    }
    const std::string bytes = encode(settings);

    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.valid()) {
        throw lastError("cannot create a temporary file in " + folder.string());
    }
    const std::filesystem::path temporary = pattern;
    RemoveUnlessKept cleanup(temporary);

    // mkostemp makes the file private (0600); a file being replaced keeps its own permissions.
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd.get(), old.st_mode & 07777) != 0) {
        throw lastError("cannot set the permissions of " + temporary.string());
    }
    if (!writeAll(fd.get(), bytes)) {
        throw lastError("cannot write " + temporary.string());
    }
    if (::fsync(fd.get()) != 0) {
        throw lastError("cannot flush " + temporary.string());
    }
    if (fd.close() != 0) {
        throw lastError("cannot close " + temporary.string());
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        throw lastError("cannot replace " + file.string());
    }
    cleanup.keep();

    // The rename itself is durable only once the folder is flushed. Some file systems cannot flush a folder
    // (EINVAL); the file is in place either way.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) {
        throw lastError("cannot open the folder " + folder.string());
    }
    if (::fsync(dir.get()) != 0 && errno != EINVAL) {
        throw lastError("cannot flush the folder " + folder.string());
    }
}

} // namespace ferlune::SettingsIO
