#pragma once

#include "Platform/Audio/AppVolume.h"

#include <map>
#include <vector>

namespace ferlune {

// Application volumes held in memory, keyed by process id. `fail` makes every step fail; `noServer` says the
// failure is a missing sound server.
class SimAppVolume final : public AppVolume {
public:
    struct Step {
        std::optional<std::int64_t> pid;
        bool up;
        bool fine;
        friend bool operator==(const Step&, const Step&) = default;
    };

    std::optional<Result> step(const std::optional<RunningApp>& app, bool up, bool fine) override {
        steps.push_back({app ? std::optional(app->pid) : std::nullopt, up, fine});
        if (fail || !app) {
            return std::nullopt;
        }
        double& level = levels.try_emplace(app->pid, 1.0).first->second;
        level += (fine ? 1.0 / 64 : 1.0 / 16) * (up ? 1 : -1);
        level = level < 0 ? 0 : (level > 1 ? 1 : level);
        return Result{app->localizedName.value_or("?"), level};
    }
    SoundServerState serverState() const override { return noServer ? server : SoundServerState::ready; }
    void resetAll() override {
        ++resets;
        levels.clear();
    }

    bool fail = false;
    bool noServer = false;
    // What the failing server is, with `noServer`.
    SoundServerState server = SoundServerState::noServer;
    std::map<std::int64_t, double> levels;
    std::vector<Step> steps;
    int resets = 0;
};

} // namespace ferlune
