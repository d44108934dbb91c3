#include "OutputVolumeLevel.h"

#include <vector>

namespace ferlune {

LevelDisplay OutputVolumeLevel::display(const OutputVolume::State& state) {
    // A muted output is silent whatever its level, so its bar is empty.
    const bool silent = state.muted || state.level <= 0;
    return {silent ? "speaker.slash.fill" : "speaker.wave.2.fill", "Volume", state.muted ? 0.0 : state.level};
}

std::optional<LevelDisplay> OutputVolumeLevel::step(std::span<const LevelStep> steps) {
    std::vector<OutputVolume::Step> presses;
    presses.reserve(steps.size());
    for (const LevelStep& s : steps) {
        presses.push_back({s.up, s.fine});
    }
    if (const auto state = volume_.steps(presses)) {
        return display(*state);
    }
    // Say why nothing changed, unless the server itself is fine and only refused this change.
    if (const SoundServerState why = volume_.serverState(); why != SoundServerState::ready) {
        return displayOf(why);
    }
    return std::nullopt;
}

} // namespace ferlune
