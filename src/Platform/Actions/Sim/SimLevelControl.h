#pragma once

#include "Platform/Actions/LevelControl.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace ferlune {

// A level that records every step it takes and shows `display` after each batch (none: nothing).
class SimLevelControl final : public LevelControl {
public:
    explicit SimLevelControl(Executor& queue) : queue_(queue) {}

    Executor& queue() override { return queue_; }
    std::optional<LevelDisplay> step(std::span<const LevelStep> taken) override {
        steps.insert(steps.end(), taken.begin(), taken.end());
        ++batches;
        return display;
    }

    std::size_t count(bool up) const {
        std::size_t n = 0;
        for (const LevelStep& s : steps) {
            n += s.up == up ? 1 : 0;
        }
        return n;
    }

    std::vector<LevelStep> steps;
    int batches = 0;
    std::optional<LevelDisplay> display;

private:
    Executor& queue_;
};

} // namespace ferlune
