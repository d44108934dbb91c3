#pragma once

#include <functional>

namespace ferlune {

// The machine going to sleep and waking, and the user's session going inactive (screen locked, another user's
// session in front). The callbacks run on the main thread.
class SessionEvents {
public:
    virtual ~SessionEvents() = default;

    std::function<void()> onWillSleep;
    std::function<void()> onDidWake;
    std::function<void()> onSessionInactive;
};

} // namespace ferlune
