#include "ExitGuard.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace ferlune::ExitGuard {

namespace {

std::mutex guardLock;
// Held while the put-back runs: a second caller waits for it.
std::recursive_mutex runningLock;
// Leaked on purpose: the handler may run after static destructors began.
std::function<void()>& armed() {
    static auto* putBack = new std::function<void()>();
    return *putBack;
}

void onExit() {
    runNow();
}

XIOErrorHandler earlierHandler = nullptr;

int connectionLost(Display* display) {
    // Qt's handler says which connection broke.
    if (earlierHandler != nullptr) {
        earlierHandler(display);
    }
    runNow();
    return 0;
}

void displayLost(Display*, void*) {
    runNow();
    // Not exit(): the main thread may be ending the process at the same moment, and destructors of globals must
    // not run under threads that still work.
    std::_Exit(1);
}

} // namespace

void arm(std::function<void()> putBack) {
    static std::once_flag installed;
    std::call_once(installed, [] { std::atexit(onExit); });
    std::lock_guard guard(guardLock);
    armed() = std::move(putBack);
}

void runNow() {
    std::lock_guard running(runningLock);
    std::function<void()> putBack;
    {
        std::lock_guard guard(guardLock);
        putBack = std::exchange(armed(), nullptr);
    }
    if (putBack) {
        putBack();
    }
    std::fflush(nullptr);
}

void watchXServer(void* qtDisplay) {
    static std::once_flag installed;
    std::call_once(installed, [] { earlierHandler = XSetIOErrorHandler(connectionLost); });
    if (qtDisplay != nullptr) {
        XSetIOErrorExitHandler(static_cast<Display*>(qtDisplay), displayLost, nullptr);
    }
}

void disarm() {
    std::lock_guard guard(guardLock);
    armed() = nullptr;
}

} // namespace ferlune::ExitGuard
