// gtest first: Xlib's None and Bool macros break its headers.
#include <gtest/gtest.h>
// Qt before Xlib too: its macros break Qt's headers.
#include <QCoreApplication>

#include "Platform/X11/XServerLoss.h"
#include "Support/PrivateXServer.h"
#include "Support/RequireService.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace ferlune {
namespace {

// What Qt's platform installs once it starts: the server's loss ends the process, on whichever thread found it.
int exitingHandler(Display*) {
    std::exit(2);
}

std::thread::id mainThread;
std::atomic<bool> otherThreadReturned{false};

void sayHowItEnded() {
    if (std::this_thread::get_id() == mainThread && otherThreadReturned.load()) {
        std::fputs("ended on the main thread after the other thread's call returned\n", stderr);
    }
}

// The child's part: connections opened before and after Qt's handler, in use on two threads, then the server goes.
[[noreturn]] void loseTheServer(bool mainThreadCalls) {
    mainThread = std::this_thread::get_id();
    std::atexit(sayHowItEnded);
    int argc = 1;
    char name[] = "x_server_loss";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    PrivateXServer server;
    if (server.display().empty()) {
        std::_Exit(10);
    }
    auto onTheMainThread = XServerLoss::open(server.display().c_str());
    XSetIOErrorHandler(exitingHandler);
    XServerLoss::DisplayPtr onAnotherThread(XOpenDisplay(server.display().c_str()));
    XServerLoss::adopt(onAnotherThread.get());
    if (!onTheMainThread || !onAnotherThread) {
        std::_Exit(11);
    }
    server.kill();
    std::thread([&] {
        XSync(onAnotherThread.get(), False);
        otherThreadReturned = true;
    }).join();
    if (mainThreadCalls) {
        XSync(onTheMainThread.get(), False);
    } else {
        QCoreApplication::processEvents();
    }
    std::_Exit(12);
}

// The thread that is not the main one returns from its call; the process ends with exit(1) on the main thread,
// either in its own call or in its event loop, so that exit handlers run there. Each case runs in a child process.
TEST(XServerLoss, TheProcessEndsOnlyOnTheMainThreadWhenTheServerGoes) {
    FERLUNE_REQUIRE_SERVICE(std::system("command -v Xvfb >/dev/null 2>&1") == 0, "Xvfb");
    for (const bool mainThreadCalls : {true, false}) {
        EXPECT_EXIT(loseTheServer(mainThreadCalls), ::testing::ExitedWithCode(1),
                    "ended on the main thread after the other thread's call returned")
            << (mainThreadCalls ? "the main thread's call" : "the main thread's event loop");
    }
}

} // namespace
} // namespace ferlune
