// CPU per focus change on the real X server ($DISPLAY, with a window manager: scripts/with-services.sh), with 5 and
// with 30 windows, each of a process of its own, side by side with the floor: a bare client that hears the same
// change of _NET_ACTIVE_WINDOW and reads the property once. The program's path is the front application as the
// desktop wires it (what is known of each window, the copy of running applications the audio queue reads).
// BM_FocusChangeToEveryone adds every listener the program has: the coordinator (front application, the next
// frame's engine context) and the tray panel, made and hidden as after its first use, with 1 and with 500
// application profiles.
// The CPU column is this thread's; the focus change's own figure is its CPU less the floor's.
//
//   scripts/with-services.sh build/bench/focus_change_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include "Core/CoordinatorHarness.h"
#include "Core/PermissionMonitor.h"
#include "Core/SettingsStore.h"
#include "Platform/Audio/ProcessApps.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Desktop/Linux/DesktopEntries.h"
#include "Platform/Desktop/Linux/KnownWindows.h"
#include "Platform/Desktop/Linux/LinuxApplications.h"
#include "Platform/Desktop/Linux/X11FrontApplication.h"
#include "Platform/X11/XConnection.h"
#include "ProfiledSettings.h"
#include "Support/TempFolder.h"
#include "UI/Panel/PanelPopup.h"
#include "UI/Panel/PanelView.h"

#include <X11/Xatom.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ferlune {
namespace {

// `count` test applications with one window each, ended with the object.
class Crowd {
public:
    Crowd(XConnection& x, int count) : x_(x) {
        for (int i = 0; i < count; ++i) {
            std::string program = FERLUNE_TEST_WINDOW;
            std::string title = "Focus " + std::to_string(i);
            char* argv[] = {program.data(), title.data(), nullptr};
            pid_t pid = 0;
            if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0) {
                pids_.push_back(pid);
            }
        }
    }
    ~Crowd() {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // The crowd's windows once the window manager lists them all; empty after a minute without (thirty programs
    // starting on a loaded machine).
    std::vector<Window> windows() const {
        const Atom clientList = XInternAtom(x_.display(), "_NET_CLIENT_LIST", False);
        const Atom pidAtom = XInternAtom(x_.display(), "_NET_WM_PID", False);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<Window> ours;
            for (const auto window : x_.listProperty(x_.root(), clientList, XA_WINDOW)) {
                const auto pid = x_.cardinalProperty(static_cast<Window>(window), pidAtom, XA_CARDINAL);
                if (pid && std::find(pids_.begin(), pids_.end(), static_cast<pid_t>(*pid)) != pids_.end()) {
                    ours.push_back(static_cast<Window>(window));
                }
            }
            if (ours.size() == pids_.size()) {
                return ours;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

private:
    XConnection& x_;
    std::vector<pid_t> pids_;
};

// Asks the window manager to activate `window`, as a pager does.
void activate(XConnection& x, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x.display(), "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.display(), x.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x.display());
}

// Runs the event loop until `heard` says so; false after thirty seconds without. The limit only says when to give
// up: a loaded machine may keep the window manager from answering for seconds, and the time is measured anyway.
template <typename Heard> bool waitFor(const Heard& heard) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Wakes the loop now and then, so that a change never heard ends the wait.
    QTimer tick;
    tick.start(100);
    while (!heard()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// What a listener heard last: the active window's process (the program's path) or the active window (the floor).
struct Heard {
    std::int64_t value = 0;
    bool byProcess = false;
};

// Focus moving back and forth between the first and the last window of a crowd of `state.range(0)`, each change
// timed until the listener heard that window come to the front (a window manager may pass through no active window
// on the way, which is heard too). `setup` makes the listener once the windows are there; `timed` is called as the
// timed changes begin.
template <typename Setup, typename Timed>
void focusChanges(benchmark::State& state, const Heard& heard, const Setup& setup, const Timed& timed) {
    auto x = XConnection::open();
    if (!x) {
        state.SkipWithError("no X server");
        return;
    }
    Crowd crowd(*x, static_cast<int>(state.range(0)));
    const auto windows = crowd.windows();
    if (windows.empty()) {
        state.SkipWithError("the window manager does not list the windows");
        return;
    }
    const Atom pidAtom = XInternAtom(x->display(), "_NET_WM_PID", False);
    const auto expected = [&](Window window) {
        return heard.byProcess
                   ? static_cast<std::int64_t>(x->cardinalProperty(window, pidAtom, XA_CARDINAL).value_or(0))
                   : static_cast<std::int64_t>(window);
    };
    const std::int64_t front = expected(windows.front());
    const std::int64_t back = expected(windows.back());
    setup();
    // Settled: the windows are known, the list's changes heard and the last window active.
    activate(*x, windows.front());
    waitFor([&] { return heard.value == front; });
    activate(*x, windows.back());
    if (!waitFor([&] { return heard.value == back; })) {
        state.SkipWithError("the focus change was not heard");
        return;
    }
    timed();
    bool toFront = true;
    for (auto _ : state) {
        const std::int64_t wanted = toFront ? front : back;
        activate(*x, toFront ? windows.front() : windows.back());
        toFront = !toFront;
        if (!waitFor([&] { return heard.value == wanted; })) {
            state.SkipWithError("the focus change was not heard");
            break;
        }
    }
    state.counters["windows"] = static_cast<double>(windows.size());
}

// The program's path from the X server on, as the desktop wires it: what is known of each window, the application
// in front, and the running applications' copy the audio queue reads.
struct FrontPath {
    ManualScheduler main;
    DesktopEntries entries{main, main};
    std::unique_ptr<KnownWindows> known;
    std::unique_ptr<X11FrontApplication> front;
    std::unique_ptr<LinuxApplications> applications;
    ProcessApps processApps{[](std::int64_t) { return std::optional<std::int64_t>(); }};
    Subscription subscription;

    // Reads the desktop entries, then listens to the windows.
    void start() {
        entries.start();
        main.runPending();
        known = KnownWindows::create(entries);
        front = X11FrontApplication::create(*known);
        applications = std::make_unique<LinuxApplications>(*known, entries);
    }
    // Copies the running applications now and again whenever the list of windows changes.
    void followWindows() {
        processApps.refresh(applications->running());
        front->onWindowsChanged = [this] { processApps.refresh(applications->running()); };
    }
};

// The program's path: the application of the active window, and the running applications' copy when the list of
// windows changes.
void BM_FocusChange(benchmark::State& state) {
    Heard heard{.value = 0, .byProcess = true};
    std::unique_ptr<FrontPath> program;
    const auto setup = [&] {
        program = std::make_unique<FrontPath>();
        program->start();
        program->followWindows();
        program->subscription = program->front->subscribe(
            [&heard](const std::optional<RunningApp>& app) { heard.value = app ? app->pid : 0; });
    };
    int readsBefore = 0;
    focusChanges(state, heard, setup, [&] { readsBefore = program->known->reads(); });
    if (program && program->known) {
        // Windows read per focus change: none, once each window is known.
        state.counters["window reads"] =
            benchmark::Counter(program->known->reads() - readsBefore, benchmark::Counter::kAvgIterations);
    }
}

// The floor: a client of its own hears the change and reads the active window.
void BM_FocusFloor(benchmark::State& state) {
    Heard heard;
    std::unique_ptr<XConnection> listener;
    int handler = 0;
    const auto setup = [&] {
        listener = XConnection::open();
        const Atom active = XInternAtom(listener->display(), "_NET_ACTIVE_WINDOW", False);
        XSelectInput(listener->display(), listener->root(), PropertyChangeMask);
        XConnection* l = listener.get();
        handler = listener->addHandler([l, active, &heard](XEvent& event) {
            if (event.type == PropertyNotify && event.xproperty.atom == active) {
                heard.value = static_cast<std::int64_t>(l->cardinalProperty(l->root(), active, XA_WINDOW).value_or(0));
            }
        });
        listener->watch();
    };
    focusChanges(state, heard, setup, [] {});
    if (listener) {
        listener->removeHandler(handler);
    }
}

// The same path on to every listener of the program: the coordinator, which takes the front application and
// builds the engine context for the next frame, and the tray panel, closed after a first use. The front window's
// application has the last of `state.range(1)` profiles (every lookup walks them all); the other window's has
// none. Test windows have no desktop entry: the listener names their applications as the profiles do.
void BM_FocusChangeToEveryone(benchmark::State& state) {
    const int profiles = static_cast<int>(state.range(1));
    struct Program {
        FrontPath path;
        CoordinatorHarness harness;
        TempFolder folder;
        std::unique_ptr<SettingsStore> store;
        std::unique_ptr<PermissionMonitor> permission;
        std::unique_ptr<PanelPopup> panel;
        std::optional<std::int64_t> profiledPid;
    };
    const Settings settings = bench::withProfiles(profiles);
    const std::string profiled = settings.apps.back().bundleID;

    Heard heard{.value = 0, .byProcess = true};
    std::unique_ptr<Program> program;
    const auto setup = [&] {
        program = std::make_unique<Program>();
        Program* p = program.get();
        p->path.start();
        p->harness.start(nullptr, settings);
        p->store =
            std::make_unique<SettingsStore>(p->folder / "settings.json", p->harness.mainQueue, p->harness.touchQueue);
        p->store->setSettings(settings);
        p->permission = std::make_unique<PermissionMonitor>([] { return true; }, p->harness.mainQueue);
        auto* view = new PanelView(
            PanelView::Services{.store = *p->store,
                                .coordinator = *p->harness.coordinator,
                                .permission = *p->permission,
                                .main = p->harness.mainQueue},
            [] {}, [] {}, false);
        p->panel = std::make_unique<PanelPopup>(view);
        p->panel->openAt(std::nullopt);
        p->panel->close();
        p->path.followWindows();
        p->path.subscription = p->path.front->subscribe([&heard, &profiled, p](const std::optional<RunningApp>& app) {
            std::optional<RunningApp> named = app;
            if (named && !named->bundleIdentifier) {
                if (!p->profiledPid) {
                    p->profiledPid = named->pid;
                }
                named->bundleIdentifier = named->pid == *p->profiledPid ? profiled : "org.example.NoProfile";
                named->localizedName = *named->bundleIdentifier;
            }
            p->harness.front.activate(named);
            // The next frame: a finger landing in the middle builds the engine context for the new application.
            p->harness.finger(CoordinatorHarness::width / 2, CoordinatorHarness::height / 2);
            p->harness.lift();
            p->harness.settle();
            heard.value = app ? app->pid : 0;
        });
    };
    int refreshesBefore = 0;
    std::uint64_t buildsBefore = 0;
    focusChanges(state, heard, setup, [&] {
        refreshesBefore = program->panel->findChild<PanelView*>()->refreshCount();
        buildsBefore = program->harness.coordinator->contextBuilds();
    });
    if (program && program->panel) {
        state.counters["profiles"] = profiles;
        state.counters["panel refreshes"] =
            benchmark::Counter(program->panel->findChild<PanelView*>()->refreshCount() - refreshesBefore,
                               benchmark::Counter::kAvgIterations);
        state.counters["context builds"] =
            benchmark::Counter(static_cast<double>(program->harness.coordinator->contextBuilds() - buildsBefore),
                               benchmark::Counter::kAvgIterations);
    }
}

BENCHMARK(BM_FocusFloor)->Arg(5)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FocusChange)->Arg(5)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FocusChangeToEveryone)->Args({5, 1})->Args({5, 500})->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ferlune

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
