#include "LinuxDisplayBrightness.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace ferlune {

namespace {

// Lower ranks first; an unknown or missing type counts as raw.
int typeRank(const std::filesystem::path& device) {
    const std::string type = SysfsBrightness::readLine(device / "type").value_or(std::string());
    if (type == "firmware") {
        return 0;
    }
    if (type == "platform") {
        return 1;
    }
    return 2;
}

} // namespace

LinuxDisplayBrightness::LinuxDisplayBrightness(std::shared_ptr<SessionBrightness> session,
                                               std::filesystem::path backlightDir) {
    std::error_code error;
    std::vector<std::pair<int, std::filesystem::path>> candidates;
    for (std::filesystem::directory_iterator it(backlightDir, error), end; !error && it != end; it.increment(error)) {
        const auto maxLevel = SysfsBrightness::readNumber(it->path() / "max_brightness");
        if (maxLevel && *maxLevel > 0) {
            candidates.emplace_back(typeRank(it->path()), it->path());
        }
    }
    if (candidates.empty()) {
        return;
    }
    std::sort(candidates.begin(), candidates.end());
    device_.emplace(candidates.front().second, "backlight", std::move(session));
}

std::optional<DisplayBrightness::Reading> LinuxDisplayBrightness::read() {
    if (!device_) {
        return std::nullopt;
    }
    const auto maxLevel = device_->maxLevel();
    const auto level = device_->level();
    if (!maxLevel || *maxLevel <= 0 || !level) {
        return std::nullopt;
    }
    return Reading{std::min(*level, *maxLevel), *maxLevel};
}

bool LinuxDisplayBrightness::write(int level) {
    return device_ && device_->write(level);
}

} // namespace ferlune
