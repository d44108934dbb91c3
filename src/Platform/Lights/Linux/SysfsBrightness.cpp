#include "SysfsBrightness.h"

#include "GestureCore/FileDescriptor.h"
#include "Platform/Lights/SessionBrightness.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace ferlune {

namespace {

enum class WriteResult { written, notPermitted, failed };

WriteResult writeNumber(const std::filesystem::path& file, int value) {
    // O_NONBLOCK: sysfs attributes ignore it, and a FIFO in their place fails at once instead of waiting.
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        return (errno == EACCES || errno == EPERM || errno == EROFS) ? WriteResult::notPermitted : WriteResult::failed;
    }
    const std::string text = std::to_string(value) + "\n";
    ssize_t written;
    do {
        written = ::write(fd.get(), text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    const bool closed = fd.close();
    return (written == static_cast<ssize_t>(text.size()) && closed) ? WriteResult::written : WriteResult::failed;
}

} // namespace

SysfsBrightness::SysfsBrightness(std::filesystem::path deviceDir, std::string subsystem,
                                 std::shared_ptr<SessionBrightness> session)
    : deviceDir_(std::move(deviceDir)), subsystem_(std::move(subsystem)), session_(std::move(session)) {}

std::optional<std::string> SysfsBrightness::readLine(const std::filesystem::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    char buffer[32];
    ssize_t count;
    do {
        count = ::read(fd.get(), buffer, sizeof buffer);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
        return std::nullopt;
    }
    std::string_view text(buffer, static_cast<std::size_t>(count));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::optional<int> SysfsBrightness::readNumber(const std::filesystem::path& file) {
    const auto line = readLine(file);
    if (!line) {
        return std::nullopt;
    }
    const std::string_view text(*line);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> SysfsBrightness::maxLevel() const {
    return readNumber(deviceDir_ / "max_brightness");
}

std::optional<int> SysfsBrightness::level() const {
    return readNumber(deviceDir_ / "brightness");
}

bool SysfsBrightness::write(int level) {
    if (level < 0) {
        return false;
    }
    switch (writeNumber(deviceDir_ / "brightness", level)) {
    case WriteResult::written:
        return true;
    case WriteResult::notPermitted:
        return session_ && session_->setBrightness(subsystem_, name(), static_cast<std::uint32_t>(level));
    case WriteResult::failed:
        return false;
    }
    return false;
}

} // namespace ferlune
