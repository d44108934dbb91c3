#pragma once

#include "Platform/Audio/OutputVolume.h"

#include <map>
#include <memory>

namespace ferlune {

// A default output held in memory. With `available` false there is no output; the fail switches make the next
// writes fail without changing anything.
class SimOutputVolume final : public OutputVolume {
public:
    State current{0.5, false};
    bool available = true;
    // Why an unavailable output is: the sound server's state then.
    SoundServerState unavailableAs = SoundServerState::noOutput;
    bool failSetLevel = false;
    bool failSetMuted = false;
    int writes = 0;
    // Whether the output reports its changes; notifyChanged() reports one.
    bool reportsChanges = false;
    // Whether it keeps its state from those reports, readable without asking (keptState).
    bool keepsState = false;
    // Whether a change from the kept state can be sent without waiting for its answer (sendSteps); the change is
    // made, or fails by the fail switches, when the answer is awaited.
    bool sendsAtOnce = false;
    int sends = 0;

    std::optional<State> state() override;
    std::optional<State> keptState() override {
        return keepsState && available ? std::optional<State>(current) : std::nullopt;
    }
    bool setLevel(double level) override;
    bool setMuted(bool muted) override;
    std::optional<SentSteps> sendSteps(std::span<const Step> presses) override;
    SoundServerState serverState() override { return available ? SoundServerState::ready : unavailableAs; }
    std::optional<Subscription> watchChanges(std::function<void()> changed) override;
    void notifyChanged();

private:
    std::shared_ptr<std::map<int, std::function<void()>>> listeners_ =
        std::make_shared<std::map<int, std::function<void()>>>();
    int lastListener_ = 0;
};

} // namespace ferlune
