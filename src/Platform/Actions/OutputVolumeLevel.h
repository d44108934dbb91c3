#pragma once

#include "LevelControl.h"
#include "Platform/Audio/OutputVolume.h"

namespace ferlune {

// The default output's volume. A batch of steps is written as one change of the output.
class OutputVolumeLevel final : public LevelControl {
public:
    // `queue` is where the sound server may be waited on (the audio queue).
    OutputVolumeLevel(OutputVolume& volume, Executor& queue) : volume_(volume), queue_(queue) {}

    Executor& queue() override { return queue_; }
    std::optional<LevelDisplay> step(std::span<const LevelStep> steps) override;
    std::optional<Finish> send(std::span<const LevelStep> steps) override;

    // What the output's state shows, after a step or the mute key.
    static LevelDisplay display(const OutputVolume::State& state);

private:
    // What a step shows: the state it reached, or why nothing changed.
    std::optional<LevelDisplay> shown(const std::optional<OutputVolume::State>& state);

    OutputVolume& volume_;
    Executor& queue_;
};

} // namespace ferlune
