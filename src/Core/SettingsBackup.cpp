#include "SettingsBackup.h"

#include "GestureCore/RegularFile.h"
#include "GestureCore/SettingsIO.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace ferlune::SettingsBackup {

namespace {

// The time and the try of a backup of `settingsFile` from its name; none for any other file.
std::optional<std::pair<long long, int>> backupOrder(const std::filesystem::path& settingsFile,
                                                     const std::string& name) {
    const std::string prefix = settingsFile.stem().string() + ".previous-";
    const std::string suffix = ".json";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
        return std::nullopt;
    }
    const std::string_view middle =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // "<seconds>" or "<seconds>-<try>", digits only.
    long long seconds = 0;
    int attempt = 1;
    const char* end = middle.data() + middle.size();
    auto [rest, error] = std::from_chars(middle.data(), end, seconds);
    if (error != std::errc() || rest == middle.data() || !std::isdigit(static_cast<unsigned char>(middle.front()))) {
        return std::nullopt;
    }
    if (rest != end) {
        if (*rest != '-' || rest + 1 == end || !std::isdigit(static_cast<unsigned char>(rest[1]))) {
            return std::nullopt;
        }
        auto [last, attemptError] = std::from_chars(rest + 1, end, attempt);
        if (attemptError != std::errc() || last != end) {
            return std::nullopt;
        }
    }
    return std::pair{seconds, attempt};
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
    return saveBytes(bytes, settingsFile, now);
}

std::optional<std::filesystem::path> saveBytes(std::string_view bytes, const std::filesystem::path& settingsFile,
                                               const std::function<std::time_t()>& now) {
    const std::time_t seconds = now ? now() : std::time(nullptr);
    for (int attempt = 1; attempt <= maxTries; ++attempt) {
        const std::filesystem::path copy = path(settingsFile, seconds, attempt);
        const RegularFile::WriteResult written = RegularFile::create(copy, bytes);
        if (written) {
            removeOld(settingsFile);
            return copy;
        }
        if (written.error != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void removeOld(const std::filesystem::path& settingsFile) {
    std::vector<std::pair<std::pair<long long, int>, std::filesystem::path>> backups;
    std::error_code ec;
    const std::filesystem::path folder =
        settingsFile.has_parent_path() ? settingsFile.parent_path() : std::filesystem::path(".");
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto order = backupOrder(settingsFile, it->path().filename().string())) {
            backups.emplace_back(*order, it->path());
        }
    }
    if (backups.size() <= kept) {
        return;
    }
    std::sort(backups.begin(), backups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = kept; i < backups.size(); ++i) {
        // Best effort: a copy that stays is tried again after the next backup.
        ::unlink(backups[i].second.c_str());
    }
}

} // namespace ferlune::SettingsBackup
