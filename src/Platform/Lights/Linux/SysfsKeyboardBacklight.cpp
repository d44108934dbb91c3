#include "SysfsKeyboardBacklight.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace ferlune {

SysfsKeyboardBacklight::SysfsKeyboardBacklight(std::shared_ptr<SessionBrightness> session,
                                               std::filesystem::path ledsDir) {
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
        SysfsBrightness device(candidate, "leds", session);
        const auto maxLevel = device.maxLevel();
        if (maxLevel && *maxLevel > 0) {
            device_.emplace(std::move(device));
            maxLevel_ = *maxLevel;
            return;
        }
    }
}

std::optional<int> SysfsKeyboardBacklight::readLevel() const {
    if (!isUsable()) {
        return std::nullopt;
    }
    const auto level = device_->level();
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
    return device_->write(level);
}

} // namespace ferlune
