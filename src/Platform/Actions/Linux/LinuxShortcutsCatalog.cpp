#include "LinuxShortcutsCatalog.h"

#include "Platform/Concurrency/Executor.h"
#include "Platform/Desktop/Linux/DetachedProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace ferlune {
namespace {

bool isPlainName(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\n') == std::string::npos && name.find('\0') == std::string::npos;
}

bool isExecutableFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

LinuxShortcutsCatalog::LinuxShortcutsCatalog(std::filesystem::path folder, Executor& worker, Executor& main)
    : folder_(std::move(folder)), worker_(worker), main_(main) {}

std::filesystem::path LinuxShortcutsCatalog::defaultFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config != nullptr && *config == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = ".config";
    }
    return base / "Ferlune" / "shortcuts";
}

std::vector<std::string> LinuxShortcutsCatalog::names() const {
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (isPlainName(name) && isExecutableFile(it->path())) {
            found.push_back(name);
        }
    }
    // The folder's order is arbitrary; byte order first makes the order of names equal but for case fixed.
    std::sort(found.begin(), found.end());
    return sorted(std::move(found));
}

bool LinuxShortcutsCatalog::isRunnable(const std::string& name) const {
    return isPlainName(name) && isExecutableFile(folder_ / name);
}

bool LinuxShortcutsCatalog::start(const std::string& name) const {
    if (!isRunnable(name)) {
        return false;
    }
    std::error_code error;
    const auto path = std::filesystem::absolute(folder_ / name, error);
    return !error && DetachedProcess::start(path.string());
}

void LinuxShortcutsCatalog::list(Completion completion) {
    worker_.async([this, completion = std::move(completion)]() mutable {
        main_.async([found = names(), completion = std::move(completion)] { completion(found); });
    });
}

void LinuxShortcutsCatalog::run(const std::string& name) {
    worker_.async([this, name] { start(name); });
}

} // namespace ferlune
