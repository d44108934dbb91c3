#pragma once

#include "Platform/Actions/CommandActions.h"

#include <atomic>
#include <vector>

namespace ferlune {

// Records the commands, talk changes and slide ends it is given, and performs none of them.
class SimCommandActions final : public CommandActions {
public:
    struct Fired {
        ActionConfig config;
        std::optional<RunningApp> app;
        friend bool operator==(const Fired&, const Fired&) = default;
    };

    void fire(const ActionConfig& config, const std::optional<RunningApp>& app) override {
        fired.push_back({config, app});
    }
    void talk(bool down) override { talks.push_back(down); }
    void edgeFinished() override { ++finished; }
    void edgeCancelled() override { ++cancelled; }
    void endTalk() override { ++talkEnds; }

    std::vector<Fired> fired;
    std::vector<bool> talks;
    int finished = 0;
    int cancelled = 0;
    std::atomic<int> talkEnds = 0;
};

} // namespace ferlune
