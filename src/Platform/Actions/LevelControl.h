#pragma once

#include "GestureCore/ActionKind.h"
#include "GestureCore/EnumMap.h"
#include "Platform/Audio/SoundServerState.h"
#include "Platform/Desktop/RunningApp.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

namespace ferlune {

class Executor;

// What a level slide shows after its steps: a symbol, a text and the level reached (0–1) for the bar; without a
// level the display has no bar.
struct LevelDisplay {
    std::string symbol;
    std::string text;
    std::optional<double> level;
    friend bool operator==(const LevelDisplay&, const LevelDisplay&) = default;
};

// What a sound level shows when the sound server cannot change it: the state's symbol and words, no bar.
inline LevelDisplay displayOf(SoundServerState state) {
    const SoundServerWords& words = wordsOf(state);
    return {std::string(words.symbol), std::string(words.text), std::nullopt};
}

// One step of a level slide. `app` is the application in front when the slide began.
struct LevelStep {
    bool up = true;
    bool fine = false;
    std::optional<RunningApp> app;
    friend bool operator==(const LevelStep&, const LevelStep&) = default;
};

// A level that edge slides move: the output volume, the display brightness, the keyboard light, the volume of the
// application in front. The action runner's level route hands it its steps on its queue, where it may wait on the
// service behind it, and shows what it returns.
class LevelControl {
public:
    virtual ~LevelControl() = default;
    // Where `step` runs.
    virtual Executor& queue() = 0;
    // The steps that arrived while the queue was busy, in the order they came, taken as one change where the
    // service allows it. Returns what to show afterwards; none shows nothing (nothing could be changed).
    virtual std::optional<LevelDisplay> step(std::span<const LevelStep> steps) = 0;

    // What is left of a step that was sent: waiting for the service's answer, on the queue. Returns what `step`
    // returns.
    using Finish = std::function<std::optional<LevelDisplay>()>;
    // The first half of `step`, run in the queue's place on the thread the steps came from (the queue is idle and
    // lent for it), for a level whose change can be sent without waiting on the service: sends it and returns the
    // rest. Never waits on the service. None, and nothing sent, when the change cannot go out at once: the steps
    // then go to `step` on the queue. By default none.
    virtual std::optional<Finish> send(std::span<const LevelStep> /*steps*/) { return std::nullopt; }
};

// The levels this desktop has, one control per level kind. The composition roots fill it; the action runner asks
// it for the control of a level slide's kind and never lists the kinds again.
class LevelControls {
public:
    struct Entry {
        ActionKind kind;
        LevelControl& control;
    };

    LevelControls() = default;
    // Every control must outlive the map and its copies.
    LevelControls(std::initializer_list<Entry> entries) {
        for (const Entry& entry : entries) {
            set(entry.kind, entry.control);
        }
    }

    void set(ActionKind kind, LevelControl& control) { controls_.set(kind, &control); }
    void erase(ActionKind kind) { controls_.erase(kind); }
    // None when this desktop has no control for `kind`.
    LevelControl* find(ActionKind kind) const { return controls_.get(kind).value_or(nullptr); }
    // The entries of `other` in place of this map's own.
    void replaceWith(const LevelControls& other) {
        other.controls_.forEach([this](ActionKind kind, LevelControl* control) { controls_.set(kind, control); });
    }

private:
    EnumMap<ActionKind, LevelControl*> controls_;
};

} // namespace ferlune
