#include "ExitGuard.h"

#include "Platform/X11/XServerLoss.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace ferlune::ExitGuard {

namespace {

struct Armed {
    std::function<void()> putBack;
    double deadline = putBackDeadline;
};

std::mutex guardLock;
// Leaked on purpose: the handler may run after static destructors began.
Armed& armed() {
    static auto* state = new Armed();
    return *state;
}

void onExit() {
    Armed taken;
    {
        std::lock_guard guard(guardLock);
        taken = std::exchange(armed(), Armed());
    }
    if (!taken.putBack) {
        return;
    }
    std::thread([deadline = taken.deadline] {
        std::this_thread::sleep_for(std::chrono::duration<double>(deadline));
        std::fputs("ferlune: putting back what Ferlune changed takes too long; ending without it\n", stderr);
        std::_Exit(1);
    }).detach();
    taken.putBack();
    std::fflush(nullptr);
    // Every exit while armed is an abnormal one: Qt's, with status 1, when the X server went away.
    std::_Exit(1);
}

} // namespace

void arm(std::function<void()> putBack, double deadline) {
    static std::once_flag installed;
    std::call_once(installed, [] { std::atexit(onExit); });
    std::lock_guard guard(guardLock);
    armed() = Armed{std::move(putBack), deadline};
}

void disarm() {
    std::lock_guard guard(guardLock);
    armed() = Armed();
}

void watchXServer(void* qtDisplay) {
    XServerLoss::adopt(static_cast<Display*>(qtDisplay));
}

} // namespace ferlune::ExitGuard
