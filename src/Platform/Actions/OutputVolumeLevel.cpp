#include "OutputVolumeLevel.h"

#include <vector>

namespace ferlune {

LevelDisplay OutputVolumeLevel::display(const OutputVolume::State& state) {
    // A muted output is silent whatever its level, so its bar is empty.
    const bool silent = state.muted || state.level <= 0;
    return {silent ? "speaker.slash.fill" : "speaker.wave.2.fill", "Volume", state.muted ? 0.0 : state.level};
}

namespace {

std::vector<OutputVolume::Step> pressesOf(std::span<const LevelStep> steps) {
    std::vector<OutputVolume::Step> presses;
    presses.reserve(steps.size());
    for (const LevelStep& s : steps) {
        presses.push_back({s.up, s.fine});
    }
    return presses;
}

} // namespace

std::optional<LevelDisplay> OutputVolumeLevel::step(std::span<const LevelStep> steps) {
    return shown(volume_.steps(pressesOf(steps)));
}

std::optional<LevelControl::Finish> OutputVolumeLevel::send(std::span<const LevelStep> steps) {
    auto sent = volume_.sendSteps(pressesOf(steps));
    if (!sent) {
        return std::nullopt;
    }
    return [this, answer = std::move(sent->answer)] { return shown(answer()); };
}

std::optional<LevelDisplay> OutputVolumeLevel::shown(const std::optional<OutputVolume::State>& state) {
    if (state) {
        return display(*state);
    }
    // Say why nothing changed, unless the server itself is fine and only refused this change.
    if (const SoundServerState why = volume_.serverState(); why != SoundServerState::ready) {
        return displayOf(why);
    }
    return std::nullopt;
}

} // namespace ferlune
