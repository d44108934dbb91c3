#pragma once

#include "Platform/Audio/SoundServerState.h"
#include "Platform/Concurrency/Published.h"
#include "Platform/Desktop/RunningApp.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

// The volume of single applications' own sound. Main thread.
class AppVolume {
public:
    struct Result {
        std::string name; // the application's display name
        double level = 0; // 0–1
        friend bool operator==(const Result&, const Result&) = default;
    };
    // An application producing sound now.
    struct Player {
        std::string bundleID;
        std::string name;
        friend bool operator==(const Player&, const Player&) = default;
    };

    static constexpr double stepSize = 1.0 / 16;
    static constexpr double fineStepSize = 1.0 / 64;
    // A level this close to full counts as full: the application plays untouched.
    static constexpr double fullLevel = 0.995;

    virtual ~AppVolume() = default;

    // One step of the application's volume; none when it could not be changed.
    virtual std::optional<Result> step(const std::optional<RunningApp>& app, bool up, bool fine) = 0;
    // Every application back at its own full volume. `volumes` empties once that is done (a service that could not
    // reach its server keeps trying).
    virtual void resetAll() = 0;
    // The sound server as the last change or listing found it: ready while it answers.
    virtual SoundServerState serverState() const { return SoundServerState::ready; }
    // Whether changes fail because there is no sound server to make them on, or it does not answer.
    bool needsSoundServer() const {
        const SoundServerState state = serverState();
        return state == SoundServerState::noServer || state == SoundServerState::notAnswering;
    }
    // The applications producing sound now, answered later on the main thread.
    virtual void players(std::function<void(std::vector<Player>)> answer) { answer({}); }
    // Sets one application's level (clamped to 0–1; fullLevel or more is full volume and drops its entry in
    // `volumes`). `answer` runs later on the main thread: true once the sound server confirmed the change, which
    // `volumes` then shows; false when it could not be made, and nothing is stored. Views show the level asked
    // for meanwhile.
    virtual void set(double level, const std::string& bundleID, std::function<void(bool)> answer) {
        (void)level;
        (void)bundleID;
        if (answer) {
            answer(false);
        }
    }

    // The applications played below full volume, by bundle identifier; one at full volume has no entry.
    Published<std::map<std::string, double>> volumes;
};

} // namespace ferlune
