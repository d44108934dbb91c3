#include "RuntimeFolder.h"

#include "Core/AppIdentity.h"
#include "GestureCore/RegularFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace ferlune::RuntimeFolder {

namespace {

std::filesystem::path absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::filesystem::path(value) : std::filesystem::path();
}

enum class State { missing, ours, foreign };

State stateOf(const std::filesystem::path& folder, std::string& why) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return State::missing;
        }
        why = std::strerror(errno);
        return State::foreign;
    }
    if (S_ISLNK(info.st_mode)) {
        why = "it is a symbolic link";
    } else if (!S_ISDIR(info.st_mode)) {
        why = "it is not a folder";
    } else if (info.st_uid != ::geteuid()) {
        why = "it belongs to another user";
    } else if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        why = std::string("it cannot be made private: ") + std::strerror(errno);
    } else {
        return State::ours;
    }
    return State::foreign;
}

} // namespace

std::filesystem::path path() {
    if (const std::filesystem::path runtime = absoluteVariable("XDG_RUNTIME_DIR"); !runtime.empty()) {
        return runtime / appID;
    }
    std::filesystem::path cache = absoluteVariable("XDG_CACHE_HOME");
    if (cache.empty()) {
        const char* home = std::getenv("HOME");
        cache = home != nullptr && home[0] != '\0' ? std::filesystem::path(home) / ".cache"
                                                   : std::filesystem::path(".cache");
    }
    return cache / "Ferlune" / "runtime";
}

std::optional<std::string> prepare(const std::filesystem::path& folder) {
    std::string why;
    State state = stateOf(folder, why);
    if (state == State::foreign) {
        // Renamed rather than removed: it is not ours to delete, and a link is never followed by a rename.
        std::filesystem::path aside = folder;
        aside += ".untrusted-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(::getpid());
        if (!RegularFile::moveAside(folder, aside)) {
            return folder.string() + " cannot be used (" + why + ") nor moved aside: " + std::strerror(errno);
        }
        state = State::missing;
    }
    if (state == State::missing) {
        std::error_code ec;
        std::filesystem::create_directories(folder.parent_path(), ec);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return "cannot create " + folder.string() + ": " + std::strerror(errno);
        }
        // Made by us just now, or by a copy starting at the same moment; either way it is checked again.
        if (stateOf(folder, why) != State::ours) {
            return folder.string() + " cannot be used: " + why;
        }
    }
    return std::nullopt;
}

} // namespace ferlune::RuntimeFolder
