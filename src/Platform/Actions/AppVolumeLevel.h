#pragma once

#include "LevelControl.h"

namespace ferlune {

class AppVolume;

// The volume of the application in front when the slide began. Every step shows something: the new level, or
// why it could not be changed.
class AppVolumeLevel final : public LevelControl {
public:
    // `queue` is the main queue: the application volumes are kept there, and they queue their own sound server
    // work.
    AppVolumeLevel(AppVolume& volume, Executor& main) : volume_(volume), queue_(main) {}

    Executor& queue() override { return queue_; }
    std::optional<LevelDisplay> step(std::span<const LevelStep> steps) override;

private:
    AppVolume& volume_;
    Executor& queue_;
};

} // namespace ferlune
