#pragma once

#include "Platform/Desktop/RunningApp.h"

#include <optional>
#include <string>

namespace ferlune {

// The volume of one application's own sound. Main thread.
class AppVolume {
public:
    struct Result {
        std::string name; // the application's display name
        double level = 0; // 0–1
        friend bool operator==(const Result&, const Result&) = default;
    };

    virtual ~AppVolume() = default;

    // One step of the application's volume; none when it could not be changed.
    virtual std::optional<Result> step(const std::optional<RunningApp>& app, bool up, bool fine) = 0;
    // Every application back at its own full volume.
    virtual void resetAll() = 0;
};

} // namespace ferlune
