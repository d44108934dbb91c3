#pragma once

#include "Platform/Session/SessionEvents.h"

namespace ferlune {

// Sleep, wake and session changes the test triggers.
class SimSessionEvents final : public SessionEvents {
public:
    void sleep() { call(onWillSleep); }
    void wake() { call(onDidWake); }
    void deactivate() { call(onSessionInactive); }

private:
    static void call(const std::function<void()>& handler) {
        if (handler) {
            handler();
        }
    }
};

} // namespace ferlune
