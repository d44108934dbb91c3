#pragma once

#include "Platform/Audio/SoundServerState.h"
#include "Platform/Concurrency/Published.h"

#include <array>
#include <functional>
#include <optional>
#include <span>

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
    // The state as this object keeps it from the server's reports, without asking the server: none when it keeps
    // nothing it can trust now. Any thread; never waits on the server, so a watch may read it where it is.
    virtual std::optional<State> keptState() { return std::nullopt; }
    // The sound server's state now (asked after a read or a change failed, why it did); ready while the output
    // answers.
    virtual SoundServerState serverState() { return state() ? SoundServerState::ready : SoundServerState::noOutput; }

    // One volume-key press.
    struct Step {
        bool up = true;
        bool fine = false;
    };

    // One volume-key press: the level moves by a step (a fine step when `fine`) and stays within 0–1; a step up
    // also unmutes. Returns the state after the change, none when the output could not be read or changed.
    std::optional<State> step(bool up, bool fine) { return steps(std::span<const Step>(std::array{Step{up, fine}})); }
    // Several presses at once, taken in order (each kept within 0–1), written as one change.
    std::optional<State> steps(std::span<const Step> presses);
    // A change sent without waiting for the server's answer: the state it asks for, and the rest of the work.
    struct SentSteps {
        State target;
        // Waits for the answer: what steps() returns. On the queue where the server may be waited on.
        std::function<std::optional<State>()> answer;
    };
    // steps(), for a caller that must never wait on the server: when the backend can send the change at once from
    // the state it keeps, it does, and hands back the waiting for the answer. None, and nothing sent, when it
    // cannot (nothing kept it can trust, the connection busy) or there is nothing to change: the caller then takes
    // the presses to steps() on the queue. Any thread, with nothing else of this object running meanwhile.
    virtual std::optional<SentSteps> sendSteps(std::span<const Step> presses);

    // The mute key. Returns the state after the change, none on failure.
    std::optional<State> toggleMute();

    // The level a step leads to from `current`.
    static double steppedLevel(double current, bool up, bool fine);
    // The state the presses lead to from `now`, taken in order.
    static State stepped(State now, std::span<const Step> presses);

    // Calls `changed`, on any thread, whenever the output may have changed without this object (another mixer,
    // the keyboard); none when the backend cannot tell, and the caller has to look from time to time.
    virtual std::optional<Subscription> watchChanges(std::function<void()> changed);

protected:
    // Takes the output from `now` to `next` (they differ): the state after the change, none when nothing changed.
    // By default the level, then the mute, each on its own.
    virtual std::optional<State> write(const State& now, const State& next);
};

} // namespace ferlune
