#pragma once

#include "RunningApp.h"

#include <functional>
#include <optional>

namespace ferlune {

// The application whose window is active. Main thread.
class FrontApplication {
public:
    using ChangeHandler = std::function<void(const std::optional<RunningApp>&)>;

    virtual ~FrontApplication() = default;

    virtual std::optional<RunningApp> current() = 0;
    // Called on the main thread whenever another application becomes active (none: no active window).
    ChangeHandler onChange;
};

} // namespace ferlune
