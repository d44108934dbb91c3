#pragma once

#include "Platform/Desktop/FrontApplication.h"

namespace ferlune {

// The active application of the simulated desktop; activate() switches it and tells the listeners.
class SimFrontApplication final : public FrontApplication {
public:
    std::optional<RunningApp> current() override { return app; }

    void activate(std::optional<RunningApp> next) {
        app = std::move(next);
        notifyChange(app);
    }

    std::optional<RunningApp> app;
};

} // namespace ferlune
