#pragma once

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
    // Every application back at its own full volume.
    virtual void resetAll() = 0;
    // Whether changes fail because there is no sound server to make them on.
    virtual bool needsSoundServer() const { return false; }
    // The applications producing sound now, answered later on the main thread.
    virtual void players(std::function<void(std::vector<Player>)> answer) { answer({}); }
    // Sets one application's level (clamped to 0–1; fullLevel or more is full volume and drops its entry in
    // `volumes`). False when the change could not be made; nothing is stored then.
    virtual bool set(double level, const std::string& bundleID) {
        (void)level;
        (void)bundleID;
        return false;
    }

    // The applications played below full volume, by bundle identifier; one at full volume has no entry.
    Published<std::map<std::string, double>> volumes;
};

} // namespace ferlune
