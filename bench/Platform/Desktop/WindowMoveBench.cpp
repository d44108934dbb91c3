// How long the window commands hold the main queue, on the real X server ($DISPLAY, with a window manager:
// scripts/with-services.sh): xterm, whose size steps in character cells never let it take the exact size asked, is
// sent left, right, fill and fill again ten times, while a thread posts a task to the main queue every millisecond
// and records how long each waited. The program's way (the command fired on the main queue, the move waiting for the
// window manager on the windows queue) beside the move made on the main queue itself, the way it was made before.
// Beside both, the floor: the same time without a command. Goal: no command holds the main queue longer than one
// frame (16.7 ms at 60 Hz). Fails when it cannot run or the window did not move, never on a time.
//
//   scripts/with-services.sh build/bench/window_move_bench [--rounds N]

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "Platform/Desktop/Linux/DesktopEntryIndex.h"
#include "Platform/Desktop/Linux/RealDesktopRunner.h"

#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Desktop/WindowMover.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace ferlune {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double frameMilliseconds = 1000.0 / 60.0;
constexpr int defaultRounds = 10;
// Time given to each command before the next; a move that waits its whole wait takes 0.25 s, twice for a
// maximized window.
constexpr int commandMilliseconds = 700;

// A thread of its own posts a task to the main queue every millisecond, as the touch queue posts effects: how long
// each waited there to run.
class Probe {
public:
    explicit Probe(Executor& main) : main_(main) {}
    ~Probe() { stop(); }

    void start() {
        running_ = true;
        poster_ = std::thread([this] {
            while (running_) {
                const auto posted = Clock::now();
                main_.async([this, posted] {
                    waits_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void stop() {
        running_ = false;
        if (poster_.joinable()) {
            poster_.join();
        }
    }
    // Main thread, once the posted tasks have run.
    std::vector<double> takeWaits() { return std::exchange(waits_, {}); }

private:
    Executor& main_;
    std::atomic<bool> running_ = false;
    std::thread poster_;
    // Written by the tasks, on the main thread.
    std::vector<double> waits_;
};

void spin(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void report(const char* what, const std::vector<double>& waits) {
    const double longest = waits.empty() ? 0 : *std::max_element(waits.begin(), waits.end());
    std::printf("%-52s p50 %6.2f ms  p99 %7.2f ms  max %7.2f ms  (%zu probes)\n", what, percentile(waits, 0.5),
                percentile(waits, 0.99), longest, waits.size());
}

int run(int rounds) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "window_move_bench: needs an X server with a window manager (scripts/with-services.sh)\n");
        return 1;
    }
    std::string program = "xterm";
    std::vector<std::string> words{program, "-T", "FerluneMoveBench", "-geometry", "80x24+120+120"};
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t terminal = 0;
    if (::posix_spawnp(&terminal, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "window_move_bench: cannot start xterm\n");
        return 1;
    }
    struct Ender {
        pid_t pid;
        ~Ender() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } ender{terminal};

    RealDesktopRunner rig({});
    auto moving = X11Windows::create();
    if (!rig.ready() || !moving) {
        std::fprintf(stderr, "window_move_bench: the X server did not answer\n");
        return 1;
    }
    MainQueue main;
    SerialQueue windowsQueue("ferlune-windows");
    rig.makeRunner(main, windowsQueue, *moving);
    std::optional<Window> window;
    if (!rig.waitWithEvents([&] { return (window = rig.titled("FerluneMoveBench")).has_value(); }, 10.0)) {
        std::fprintf(stderr, "window_move_bench: xterm's window did not come\n");
        return 1;
    }
    rig.windows->activate(*window);
    rig.waitWithEvents([&] { return rig.activeWindow() == window; });

    const ActionKind commands[] = {ActionKind::windowLeft, ActionKind::windowRight, ActionKind::windowFill,
                                   ActionKind::windowFill};
    const RunningApp app{terminal, {}, {}, {}};
    int moves = 0;
    Probe probe(main);

    // The floor: the same time with no command, the machine's own noise.
    probe.start();
    spin(commandMilliseconds * 4 * rounds);
    probe.stop();
    spin(20);
    const auto floor = probe.takeWaits();

    // The program's way.
    probe.start();
    for (int round = 0; round < rounds; ++round) {
        for (const ActionKind kind : commands) {
            const auto before = rig.windows->frame(*window);
            rig.runner->fire(ActionConfig(kind), app);
            spin(commandMilliseconds);
            moves += rig.windows->frame(*window) != before ? 1 : 0;
        }
    }
    probe.stop();
    spin(20);
    const auto offMain = probe.takeWaits();

    // The move made on the main queue, as before.
    WindowMover mover(*rig.windows, ::getpid());
    const WindowLayout::Placement placements[] = {WindowLayout::Placement::leftHalf, WindowLayout::Placement::rightHalf,
                                                  WindowLayout::Placement::fill, WindowLayout::Placement::fill};
    probe.start();
    for (int round = 0; round < rounds; ++round) {
        for (const auto placement : placements) {
            main.async([&mover, placement, app] { mover.apply(placement, app); });
            spin(commandMilliseconds);
        }
    }
    probe.stop();
    spin(20);
    const auto onMain = probe.takeWaits();

    std::printf("window commands on xterm (size steps of a character cell), %d rounds of left, right, fill, fill\n",
                rounds);
    report("main queue wait, no command (floor):", floor);
    report("main queue wait, moves on the windows queue:", offMain);
    report("main queue wait, the same moves made on the main queue:", onMain);
    const double longest = offMain.empty() ? 0 : *std::max_element(offMain.begin(), offMain.end());
    std::printf("goal: the main queue held at most one frame (%.1f ms): %s\n", frameMilliseconds,
                longest <= frameMilliseconds ? "met" : "missed");
    std::printf("commands that moved the window: %d of %d\n", moves, rounds * 4);
    if (moves < rounds * 4) {
        std::fprintf(stderr, "window_move_bench: not every command moved the window\n");
        return 1;
    }
    return 0;
}

} // namespace
} // namespace ferlune

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int rounds = ferlune::defaultRounds;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    return ferlune::run(rounds);
}
