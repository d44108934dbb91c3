#include "SysfsKeyboardBacklight.h"

#include "Platform/SessionBrightness.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace ferlune {

namespace {

// A sysfs attribute holding one non-negative decimal number and a line feed.
std::optional<int> readNumber(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    char buffer[32];
    ssize_t count;
    do {
        count = ::read(fd, buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    ::close(fd);
    if (count <= 0) {
        return std::nullopt;
    }
    std::string_view text(buffer, static_cast<std::size_t>(count));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

enum class WriteResult { written, notPermitted, failed };

WriteResult writeNumber(const std::filesystem::path& file, int value) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return (errno == EACCES || errno == EPERM || errno == EROFS) ? WriteResult::notPermitted : WriteResult::failed;
    }
    const std::string text = std::to_string(value) + "\n";
    ssize_t written;
    do {
        written = ::write(fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    const bool closed = ::close(fd) == 0;
    return (written == static_cast<ssize_t>(text.size()) && closed) ? WriteResult::written : WriteResult::failed;
}

} // namespace

SysfsKeyboardBacklight::SysfsKeyboardBacklight(std::shared_ptr<SessionBrightness> session,
                                               std::filesystem::path ledsDir)
    : session_(std::move(session)) {
    std::error_code error;
    std::vector<std::filesystem::path> candidates;
    for (std::filesystem::directory_iterator it(ledsDir, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        // The kernel adds "_1", "_2" ... when two LEDs would share a name.
        if (entry.find("::kbd_backlight") != std::string::npos) {
            candidates.push_back(it->path());
        }
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto& candidate : candidates) {
        const auto maxLevel = readNumber(candidate / "max_brightness");
        if (maxLevel && *maxLevel > 0) {
            dir_ = candidate;
            name_ = candidate.filename().string();
            maxLevel_ = *maxLevel;
            return;
        }
    }
}

std::optional<int> SysfsKeyboardBacklight::readLevel() const {
    if (!isUsable()) {
        return std::nullopt;
    }
    const auto level = readNumber(dir_ / "brightness");
    if (!level) {
        return std::nullopt;
    }
    return std::min(*level, maxLevel_);
}

std::optional<double> SysfsKeyboardBacklight::brightness() {
    const auto level = readLevel();
    if (!level) {
        return std::nullopt;
    }
    return static_cast<double>(*level) / maxLevel_;
}

bool SysfsKeyboardBacklight::setBrightness(double value) {
    const auto current = readLevel();
    if (!current) {
        return false;
    }
    const int level = levelFor(value, *current, maxLevel_);
    if (level == *current) {
        return true;
    }
    return writeLevel(level);
}

bool SysfsKeyboardBacklight::writeLevel(int level) {
    switch (writeNumber(dir_ / "brightness", level)) {
    case WriteResult::written:
        return true;
    case WriteResult::notPermitted:
        return session_ && session_->setBrightness("leds", name_, static_cast<std::uint32_t>(level));
    case WriteResult::failed:
        return false;
    }
    return false;
}

} // namespace ferlune
