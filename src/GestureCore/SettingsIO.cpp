#include "SettingsIO.h"

#include "FileDescriptor.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <type_traits>
#include <unistd.h>

namespace ferlune::SettingsIO {

namespace {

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
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.close()) {
        return false;
    }
    cleanup.keep();
    return true;
}

std::time_t secondsNow(const std::function<std::time_t()>& now) {
    return now ? now() : std::time(nullptr);
}

// nlohmann rejects a whole document for one number beyond the range of a double (1e400, or an integer of 400
// digits), yet such a document is valid JSON and only that value is unreadable. Each such number token is
// replaced by null, which every field reads as unreadable; none when the document holds no such number.
std::optional<std::string> overflowingNumbersAsNull(std::string_view bytes) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto digitsFrom = [&](std::size_t i) {
        while (i < bytes.size() && isDigit(bytes[i])) {
            ++i;
        }
        return i;
    };
    // The end of the JSON number starting at `i`, or `i` itself when the text there is not one.
    auto numberEnd = [&](std::size_t i) {
        const std::size_t start = i;
        if (i < bytes.size() && bytes[i] == '-') {
            ++i;
        }
        if (i >= bytes.size() || !isDigit(bytes[i])) {
            return start;
        }
        i = bytes[i] == '0' ? i + 1 : digitsFrom(i);
        if (i < bytes.size() && bytes[i] == '.') {
            std::size_t end = digitsFrom(i + 1);
            if (end == i + 1) {
                return start;
            }
            i = end;
        }
        if (i < bytes.size() && (bytes[i] == 'e' || bytes[i] == 'E')) {
            std::size_t digits = i + 1 < bytes.size() && (bytes[i + 1] == '+' || bytes[i + 1] == '-') ? i + 2 : i + 1;
            std::size_t end = digitsFrom(digits);
            if (end == digits) {
                return start;
            }
            i = end;
        }
        return i;
    };
    // Numbers are written with a '.', whatever the process's locale says.
    static const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&::freelocale)> cLocale(
        ::newlocale(LC_ALL_MASK, "C", locale_t{}), &::freelocale);
    if (!cLocale) {
        return std::nullopt;
    }

    std::optional<std::string> patched;
    std::size_t copied = 0; // bytes before this index are in `patched` already
    for (std::size_t i = 0; i < bytes.size();) {
        if (bytes[i] == '"') {
            for (++i; i < bytes.size() && bytes[i] != '"'; ++i) {
                if (bytes[i] == '\\') {
                    ++i;
                }
            }
            ++i;
            continue;
        }
        const std::size_t end = bytes[i] == '-' || isDigit(bytes[i]) ? numberEnd(i) : i;
        if (end == i) {
            ++i;
            continue;
        }
        const std::string token(bytes.substr(i, end - i));
        if (!std::isfinite(::strtod_l(token.c_str(), nullptr, cLocale.get()))) {
            if (!patched) {
                patched.emplace();
            }
            patched->append(bytes.substr(copied, i - copied));
            patched->append("null");
            copied = end;
        }
        i = end;
    }
    if (patched) {
        patched->append(bytes.substr(copied));
    }
    return patched;
}

} // namespace

std::string encode(const Settings& settings) {
    std::string text = settings.toJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    text.push_back('\n');
    return text;
}

Settings decode(std::string_view bytes) {
    const std::optional<std::string> patched = overflowingNumbersAsNull(bytes);
    if (patched) {
        bytes = *patched;
    }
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
    writeAtomically(file, encode(settings));
}

void writeAtomically(const std::filesystem::path& file, std::string_view bytes) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        throw std::system_error(ec, "cannot create the folder " + folder.string());
    }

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
    if (!fd.close()) {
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
