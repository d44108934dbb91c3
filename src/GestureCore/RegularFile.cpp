#include "RegularFile.h"

#include "FileDescriptor.h"

#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferlune::RegularFile {

namespace {

// Links followed in a row before giving up, as the kernel does.
constexpr int maxLinkHops = 40;

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

int notRegularError(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

std::string sizeText(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= 1024 && bytes % 1024 == 0) {
        return std::to_string(bytes >> 10) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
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

WriteResult failure(int error, std::string what) {
    return WriteResult{std::move(what) + ": " + std::strerror(error), error};
}

WriteResult notRegular(const std::filesystem::path& path, mode_t mode) {
    return WriteResult{path.string() + (S_ISDIR(mode) ? " is a folder" : " is not a regular file"),
                       notRegularError(mode)};
}

// The file a chain of links at `path` ends at (possibly one that does not exist yet).
std::optional<std::filesystem::path> resolveLinks(std::filesystem::path path) {
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) {
            return path;
        }
        path = target.is_absolute() ? target : folderOf(path) / target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// Removes a temporary file unless it was handed over.
class Temporary {
public:
    explicit Temporary(std::string path) : path_(std::move(path)) {}
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    const std::string& path() const { return path_; }
    void release() { path_.clear(); }

private:
    std::string path_;
};

// A new temporary file beside `path`, named "." + its name + "." + six random characters, holding `bytes`
// flushed to the disk, with permissions `mode`.
std::optional<WriteResult> writeTemporary(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                                          std::optional<Temporary>& temporary) {
    const std::filesystem::path folder = folderOf(path);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return WriteResult{"cannot create the folder " + folder.string() + ": " + ec.message(), ec.value()};
    }
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) {
        return failure(errno, "cannot write in " + folder.string());
    }
    temporary.emplace(pattern);
    if (::fchmod(fd.get(), mode) != 0) {
        return failure(errno, "cannot set the permissions of " + pattern);
    }
    if (!writeAll(fd.get(), bytes)) {
        return failure(errno, "cannot write " + pattern);
    }
    if (::fsync(fd.get()) != 0) {
        return failure(errno, "cannot flush " + pattern);
    }
    if (!fd.close()) {
        return failure(errno, "cannot close " + pattern);
    }
    return std::nullopt;
}

// The rename itself is durable only once the folder is flushed. Some file systems cannot flush a folder (EINVAL);
// the file is in place either way.
void flushFolder(const std::filesystem::path& file) {
    FileDescriptor dir(::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) {
        ::fsync(dir.get());
    }
}

} // namespace

std::string ReadResult::problem() const {
    switch (error) {
    case 0:
        return {};
    case ENOENT:
        return "there is no such file";
    case ELOOP:
        // A link followed fails only when the links lead round in a loop (or on and on).
        return links == Links::follow ? "it is a loop of symbolic links" : "it is a symbolic link";
    case EISDIR:
        return "it is a folder";
    case EINVAL:
        return "it is not a regular file";
    case EFBIG:
        return "it is larger than " + sizeText(limit);
    default:
        return std::strerror(error);
    }
}

ReadResult read(const std::filesystem::path& path, std::size_t limit, Links links, const std::atomic<bool>* stop) {
    ReadResult result;
    result.limit = limit;
    result.links = links;
    const auto fail = [&result](int error) {
        result.error = error;
        return result;
    };
    // Decided before opening, so that no device or FIFO is ever opened; fstat below decides again for the file
    // actually opened.
    struct stat info {};
    if ((links == Links::follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
        return fail(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return fail(ELOOP);
    }
    if (!S_ISREG(info.st_mode)) {
        return fail(notRegularError(info.st_mode));
    }
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (links == Links::refuse ? O_NOFOLLOW : 0);
    int raw;
    do {
        raw = ::open(path.c_str(), flags);
    } while (raw < 0 && errno == EINTR);
    FileDescriptor fd(raw);
    if (!fd) {
        return fail(errno);
    }
    if (::fstat(fd.get(), &info) != 0) {
        return fail(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return fail(notRegularError(info.st_mode));
    }
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > limit) {
        return fail(EFBIG);
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    for (;;) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return fail(ECANCELED);
        }
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return fail(errno);
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // The file may grow while it is read.
        if (bytes.size() > limit) {
            return fail(EFBIG);
        }
    }
    result.bytes = std::move(bytes);
    return result;
}

WriteResult write(const std::filesystem::path& path, std::string_view bytes, Links links, std::optional<mode_t> mode) {
    std::filesystem::path target = path;
    if (links == Links::follow) {
        auto resolved = resolveLinks(path);
        if (!resolved) {
            return WriteResult{path.string() + " is a loop of symbolic links", ELOOP};
        }
        target = std::move(*resolved);
    }
    mode_t permissions = mode.value_or(0600);
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
            return notRegular(target, old.st_mode);
        }
        if (S_ISREG(old.st_mode) && !mode) {
            permissions = old.st_mode & 07777;
        }
    }
    std::optional<Temporary> temporary;
    if (auto failed = writeTemporary(target, bytes, permissions, temporary)) {
        return *failed;
    }
    // rename replaces a link at `target` itself, never what it names.
    if (::rename(temporary->path().c_str(), target.c_str()) != 0) {
        return failure(errno, "cannot replace " + target.string());
    }
    temporary->release();
    flushFolder(target);
    return {};
}

bool moveAside(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // File systems that cannot rename without replacing: a second link fails as well when the name is taken.
    return errno == EINVAL && ::link(from.c_str(), to.c_str()) == 0 && ::unlink(from.c_str()) == 0;
}

WriteResult create(const std::filesystem::path& path, std::string_view bytes) {
    std::optional<Temporary> temporary;
    if (auto failed = writeTemporary(path, bytes, 0600, temporary)) {
        return *failed;
    }
    // Moved into place without replacing anything; file systems that cannot rename that way get a second link,
    // which fails the same way when the name is taken.
    if (::renameat2(AT_FDCWD, temporary->path().c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        temporary->release();
    } else if (errno != EINVAL || ::link(temporary->path().c_str(), path.c_str()) != 0) {
        return failure(errno, "cannot create " + path.string());
    }
    flushFolder(path);
    return {};
}

} // namespace ferlune::RegularFile
