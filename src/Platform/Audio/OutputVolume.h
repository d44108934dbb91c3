#pragma once

#include <optional>

namespace ferlune {

// The volume of the default sound output, as the volume keys change it. Backends provide reading and writing;
// the stepping rules live here so that every backend steps alike.
class OutputVolume {
public:
    // `level` is 0–1 of the output's nominal full volume; a multi-channel output reads as the mean of its channels.
    struct State {
        double level = 0;
        bool muted = false;
        bool operator==(const State&) const = default;
    };

    static constexpr double stepSize = 1.0 / 16;
    static constexpr double fineStepSize = 1.0 / 64;

    virtual ~OutputVolume() = default;

    // Current state of the default output; none when there is no sound server or no output.
    virtual std::optional<State> state() = 0;
    // Puts every channel of the default output at `level` (0–1). False when nothing was changed.
    virtual bool setLevel(double level) = 0;
    virtual bool setMuted(bool muted) = 0;

    // One volume-key press: the level moves by a step (a fine step when `fine`) and stays within 0–1; a step up
    // also unmutes. Returns the state after the change, none when the output could not be read or changed.
    std::optional<State> step(bool up, bool fine);
    // The mute key. Returns the state after the change, none on failure.
    std::optional<State> toggleMute();

    // The level a step leads to from `current`.
    static double steppedLevel(double current, bool up, bool fine);
};

} // namespace ferlune
