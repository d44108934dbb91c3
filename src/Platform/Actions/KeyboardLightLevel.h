#pragma once

#include "LevelControl.h"

namespace ferlune {

class KeyboardBacklight;

// The keyboard's backlight. Without a usable one, steps change nothing: its slots are inactive then anyway.
class KeyboardLightLevel final : public LevelControl {
public:
    static constexpr double stepSize = 1.0 / 16;
    static constexpr double fineStepSize = 1.0 / 64;

    // `queue` is where the light may be waited on (it may be written through logind).
    KeyboardLightLevel(KeyboardBacklight& light, Executor& queue) : light_(light), queue_(queue) {}

    Executor& queue() override { return queue_; }
    std::optional<LevelDisplay> step(std::span<const LevelStep> steps) override;

private:
    KeyboardBacklight& light_;
    Executor& queue_;
};

} // namespace ferlune
