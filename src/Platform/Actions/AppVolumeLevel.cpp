#include "AppVolumeLevel.h"

#include "Platform/Audio/AppVolume.h"

namespace ferlune {

std::optional<LevelDisplay> AppVolumeLevel::step(std::span<const LevelStep> steps) {
    std::optional<LevelDisplay> shown;
    for (const LevelStep& s : steps) {
        if (const auto result = volume_.step(s.app, s.up, s.fine)) {
            shown = LevelDisplay{result->level == 0 ? "speaker.slash.fill" : "speaker.wave.2.fill",
                                 "Volume of " + result->name, result->level};
        } else if (volume_.needsSoundServer()) {
            shown = displayOf(volume_.serverState());
        } else {
            shown = LevelDisplay{"speaker.badge.exclamationmark", "Could not change this app's volume", std::nullopt};
        }
    }
    return shown;
}

} // namespace ferlune
