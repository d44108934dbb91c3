#pragma once

#include "Platform/Concurrency/Published.h"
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

    // `handler` is called on the main thread whenever another application becomes active (none: no active
    // window), until the subscription is dropped. Listeners are called in the order they subscribed.
    [[nodiscard]] Subscription subscribe(ChangeHandler handler) { return changes_.subscribe(std::move(handler)); }

protected:
    void notifyChange(const std::optional<RunningApp>& app) { changes_.set(app); }

private:
    Published<std::optional<RunningApp>> changes_;
};

} // namespace ferlune
