#include "DisplayBrightnessLevel.h"

#include "Platform/Lights/DisplayBrightness.h"

namespace ferlune {

std::optional<LevelDisplay> DisplayBrightnessLevel::step(std::span<const LevelStep> steps) {
    std::optional<LevelDisplay> shown;
    for (const LevelStep& s : steps) {
        if (const auto level = brightness_.step(s.up, s.fine)) {
            shown = LevelDisplay{"sun.max.fill", "Brightness", *level};
        }
    }
    return shown;
}

} // namespace ferlune
