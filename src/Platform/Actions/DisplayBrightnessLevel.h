#pragma once

#include "LevelControl.h"

namespace ferlune {

class DisplayBrightness;

// The display's backlight.
class DisplayBrightnessLevel final : public LevelControl {
public:
    // `queue` is where the backlight may be waited on (logind answers on the system bus).
    DisplayBrightnessLevel(DisplayBrightness& brightness, Executor& queue) : brightness_(brightness), queue_(queue) {}

    Executor& queue() override { return queue_; }
    std::optional<LevelDisplay> step(std::span<const LevelStep> steps) override;

private:
    DisplayBrightness& brightness_;
    Executor& queue_;
};

} // namespace ferlune
