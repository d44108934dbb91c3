#pragma once

#include "Platform/Desktop/RunningApp.h"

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
};

// The levels the slide kinds move, one control per level kind.
struct LevelControls {
    LevelControl& volume;
    LevelControl& brightness;
    LevelControl& keyboardLight;
    LevelControl& appVolume;
};

} // namespace ferlune
