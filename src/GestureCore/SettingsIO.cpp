#include "SettingsIO.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <type_traits>
#include <unistd.h>

namespace ferlune::SettingsIO {

namespace {

// A settings file is read by this one rule everywhere: a regular file, the link at its name followed.
RegularFile::ReadResult readFile(const std::filesystem::path& path) {
    return RegularFile::read(path, maxFileBytes, RegularFile::Links::follow);
}

std::time_t secondsNow(const std::function<std::time_t()>& now) {
    return now ? now() : std::time(nullptr);
}

// The temporary files save() makes for `file`: "." + its name + "." + six characters of mkostemp.
bool isTemporaryOf(const std::filesystem::path& file, const std::string& name) {
    const std::string prefix = "." + file.filename().string() + ".";
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

void removeStaleTemporaries(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const auto now = std::filesystem::file_time_type::clock::now();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!isTemporaryOf(file, it->path().filename().string()) || !it->is_regular_file(entryError)) {
            continue;
        }
        const auto written = it->last_write_time(entryError);
        if (entryError || std::chrono::duration<double>(now - written).count() < staleTemporarySeconds) {
            continue;
        }
        // Removing is best effort: a file that stays is tried again at the next load.
        ::unlink(it->path().c_str());
    }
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

// Whether the objects and lists in `bytes` nest deeper than maxNesting; brackets inside strings do not count.
bool nestsTooDeep(std::string_view bytes) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxNesting) {
                return true;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

} // namespace

std::string encode(const Settings& settings) {
    std::string text = settings.toJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    text.push_back('\n');
    return text;
}

Settings decode(std::string_view bytes) {
    if (nestsTooDeep(bytes)) {
        throw DecodeError("objects and lists nest deeper than " + std::to_string(maxNesting) + " levels");
    }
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

std::optional<std::filesystem::path> identicalCopyAside(const std::filesystem::path& file, std::string_view bytes) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const std::string prefix = file.stem().string() + ".corrupt-";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0 ||
            !name.ends_with(".json")) {
            continue;
        }
        std::error_code sizeError;
        if (it->file_size(sizeError) != bytes.size() || sizeError) {
            continue;
        }
        if (auto copy = RegularFile::read(it->path(), bytes.size(), RegularFile::Links::follow);
            copy && *copy == bytes) {
            return it->path();
        }
    }
    return std::nullopt;
}

std::filesystem::path copyAsidePath(const std::filesystem::path& file, std::time_t seconds) {
    std::filesystem::path copy = file;
    copy.replace_extension();
    copy += ".corrupt-" + std::to_string(seconds < 0 ? 0 : seconds) + ".json";
    return copy;
}

LoadResult load(const std::filesystem::path& file, const std::function<std::time_t()>& now) {
    LoadResult result;
    removeStaleTemporaries(file);
    const RegularFile::ReadResult bytes = readFile(file);
    if (!bytes) {
        if (bytes.missing()) {
            result.status = LoadStatus::missing;
            return result;
        }
        result.status = LoadStatus::unreadable;
        result.problem = bytes.problem();
        if (bytes.error == EFBIG) {
            // Copying would take as much room again, and reading it whole could exhaust memory.
            std::filesystem::path moved = copyAsidePath(file, secondsNow(now));
            if (RegularFile::moveAside(file, moved)) {
                result.copiedTo = moved;
            }
            return result;
        }
        // Whatever can still be read is kept beside the file; usually nothing can, and then the caller must not
        // save over the file (mayOverwrite).
        std::filesystem::path copy = copyAsidePath(file, secondsNow(now));
        if (auto again = readFile(file); again && RegularFile::create(copy, *again)) {
            result.copiedTo = copy;
        }
        return result;
    }
    result.bytes = *bytes;
    try {
        result.settings = decode(*bytes);
        result.settings.migrate();
        result.status = LoadStatus::decoded;
    } catch (const DecodeError& e) {
        result.status = LoadStatus::undecodable;
        result.problem = e.what();
        if (auto earlier = identicalCopyAside(file, *bytes)) {
            result.copiedTo = *earlier;
            return result;
        }
        // A copy of that name already exists when two loads fail within one second: the earlier copy is kept.
        std::filesystem::path copy = copyAsidePath(file, secondsNow(now));
        if (RegularFile::create(copy, *bytes)) {
            result.copiedTo = copy;
        }
    }
    return result;
}

RegularFile::WriteResult write(const Settings& settings, const std::filesystem::path& file) {
    return RegularFile::write(file, encode(settings), RegularFile::Links::follow);
}

void save(const Settings& settings, const std::filesystem::path& file) {
    if (RegularFile::WriteResult written = write(settings, file); !written) {
        throw std::system_error(written.error, std::generic_category(), written.problem);
    }
}

} // namespace ferlune::SettingsIO
