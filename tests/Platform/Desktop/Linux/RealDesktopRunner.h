#pragma once

// An action runner over the real X server of $DISPLAY: its windows, desktops, front application and applications
// are the real ones (desktop entries read from the folders given), everything else is the simulated desktop's. For the
// tests of the open-application command.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "App/Sim/SimDesktop.h"
#include "Platform/Actions/ActionRunner.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Desktop/Linux/DesktopEntries.h"
#include "Platform/Desktop/Linux/KnownWindows.h"
#include "Platform/Desktop/Linux/LinuxApplications.h"
#include "Platform/Desktop/Linux/X11Desktops.h"
#include "Platform/Desktop/Linux/X11FrontApplication.h"
#include "Platform/Desktop/Linux/X11Windows.h"
#include "Platform/X11/XConnection.h"
#include "Support/Processes.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class RealDesktopRunner {
public:
    // `folders`: the applications folders the desktop entries are read from. ready() tells whether the X server
    // answered.
    explicit RealDesktopRunner(std::vector<std::filesystem::path> folders) {
        x = XConnection::open();
        windows = X11Windows::create();
        // The one scheduler stands for both the entries queue and the main queue.
        entries = std::make_unique<DesktopEntries>(main, main, std::move(folders));
        entries->start();
        main.runPending();
        known = KnownWindows::create(*entries);
        if (!x || !windows || !known) {
            return;
        }
        front = X11FrontApplication::create(*known);
        desktops = std::make_unique<X11Desktops>(*x, SystemClock::shared());
        applications = std::make_unique<LinuxApplications>(*known, *entries);
        if (front) {
            makeRunner();
        }
    }
    ~RealDesktopRunner() { runner.reset(); }
    RealDesktopRunner(const RealDesktopRunner&) = delete;
    RealDesktopRunner& operator=(const RealDesktopRunner&) = delete;

    bool ready() const { return runner != nullptr; }

    // A runner of its own history: the application in front now, none before it.
    void makeRunner() { makeRunner(main, main, *windows); }
    // The same with its commands on `mainQueue` and its window moves on `windowsQueue`, acting through `moving`
    // (a connection of their own), as the program runs them.
    void makeRunner(Executor& mainQueue, Executor& windowsQueue, Windows& moving) {
        runner.reset();
        const ActionRunner::Desktop real{.desktops = *desktops,
                                         .windows = *windows,
                                         .applications = *applications,
                                         .shell = simulated.shell,
                                         .shortcuts = simulated.shortcuts,
                                         .front = *front,
                                         .moving = moving};
        queues_.emplace(ActionRunner::Queues{.main = mainQueue, .audio = mainQueue, .windows = windowsQueue});
        runner = std::make_unique<ActionRunner>(simulated.runnerBackends({.desktop = &real, .queues = &*queues_}));
    }

    // The open-application command for the desktop entry at `entry` (or another URL).
    void openApp(const std::string& target) {
        const std::string url = target.starts_with("/") ? "file://" + target : target;
        runner->fire(ActionConfig::openApp(url), std::nullopt);
        main.runPending();
    }

    bool waitWithEvents(const std::function<bool()>& done, double seconds = 5.0) {
        return eventually(
            [&] {
                QCoreApplication::processEvents();
                main.runPending();
                return done();
            },
            seconds);
    }

    // Read from the X server, as the window manager left them.
    std::optional<Window> titled(const std::string& title) const {
        for (const auto id : x->listProperty(x->root(), atom("_NET_CLIENT_LIST"), XA_WINDOW)) {
            char* name = nullptr;
            if (XFetchName(x->display(), static_cast<Window>(id), &name) != 0 && name != nullptr) {
                const bool match = title == name;
                XFree(name);
                if (match) {
                    return static_cast<Window>(id);
                }
            }
        }
        return std::nullopt;
    }
    int copiesOf(const std::string& title) const {
        int copies = 0;
        for (const auto id : x->listProperty(x->root(), atom("_NET_CLIENT_LIST"), XA_WINDOW)) {
            char* name = nullptr;
            if (XFetchName(x->display(), static_cast<Window>(id), &name) != 0 && name != nullptr) {
                copies += title == name ? 1 : 0;
                XFree(name);
            }
        }
        return copies;
    }
    std::optional<Window> activeWindow() const {
        const auto window = x->cardinalProperty(x->root(), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
        return window && *window != 0 ? std::optional(static_cast<Window>(*window)) : std::nullopt;
    }
    // ICCCM's WM_STATE: the window manager's own word on whether a window is iconified.
    bool iconic(Window window) const { return wmState(window) == IconicState; }
    bool shown(Window window) const { return wmState(window) == NormalState; }
    // Whether `upper` is stacked above `lower`, as the server stacks their frames (the children of the root
    // window, bottom-most first); window managers differ in how they keep _NET_CLIENT_LIST_STACKING.
    bool above(Window upper, Window lower) const {
        Window rootWindow = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x->display(), x->root(), &rootWindow, &parent, &children, &count) == 0) {
            return false;
        }
        const std::vector<Window> stacking(children, children + count);
        XFree(children);
        const auto at = [&](Window w) {
            return std::find(stacking.begin(), stacking.end(), topLevel(w)) - stacking.begin();
        };
        return at(upper) < static_cast<long>(stacking.size()) && at(upper) > at(lower);
    }

    ManualScheduler main;
    // Everything but the windows, desktops and applications; every queue is the one scheduler.
    SimDesktop simulated{SimDesktop::Setup::onMainQueue(main, main, ::getpid())};
    std::unique_ptr<DesktopEntries> entries;
    std::unique_ptr<XConnection> x;
    std::unique_ptr<X11Windows> windows;
    // The queues a runner of makeRunner(mainQueue, windowsQueue, moving) was given.
    std::optional<ActionRunner::Queues> queues_;
    std::unique_ptr<KnownWindows> known;
    std::unique_ptr<X11FrontApplication> front;
    std::unique_ptr<X11Desktops> desktops;
    std::unique_ptr<LinuxApplications> applications;
    std::unique_ptr<ActionRunner> runner;

private:
    Atom atom(const char* name) const { return XInternAtom(x->display(), name, False); }
    std::optional<unsigned long> wmState(Window window) const {
        const Atom state = atom("WM_STATE");
        return x->cardinalProperty(window, state, state);
    }
    // The child of the root window that holds `window`: the frame the window manager put it in.
    Window topLevel(Window window) const {
        while (true) {
            Window rootWindow = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(x->display(), window, &rootWindow, &parent, &children, &count) == 0) {
                return 0;
            }
            if (children != nullptr) {
                XFree(children);
            }
            if (parent == rootWindow || parent == 0) {
                return window;
            }
            window = parent;
        }
    }
};

} // namespace ferlune
