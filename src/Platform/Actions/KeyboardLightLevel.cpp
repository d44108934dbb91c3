#include "KeyboardLightLevel.h"

#include "Platform/Lights/KeyboardBacklight.h"

#include <algorithm>

namespace ferlune {

std::optional<LevelDisplay> KeyboardLightLevel::step(std::span<const LevelStep> steps) {
    std::optional<LevelDisplay> shown;
    if (!light_.isUsable()) {
        return shown;
    }
    for (const LevelStep& s : steps) {
        const auto current = light_.brightness();
        if (!current) {
            // An unreadable light is left alone rather than stepped from a guessed level.
            continue;
        }
        const double change = (s.fine ? fineStepSize : stepSize) * (s.up ? 1 : -1);
        const double level = std::clamp(*current + change, 0.0, 1.0);
        if (!light_.setBrightness(level)) {
            continue;
        }
        // The light moves by whole hardware levels, so it rarely lands on the value asked for: show where it is.
        const double reached = light_.brightness().value_or(level);
        shown = LevelDisplay{reached > 0 ? "light.max" : "light.min", "Keyboard light", reached};
    }
    return shown;
}

} // namespace ferlune
