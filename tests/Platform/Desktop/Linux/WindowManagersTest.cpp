// gtest and Qt first: Xlib's None and Bool macros break their headers.
#include <gtest/gtest.h>

#include "RealDesktopRunner.h"
#include "Support/TestCoreApplication.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Desktop/Linux/LinuxDesktopShell.h"
#include "Platform/Desktop/Linux/X11Windows.h"
#include "Platform/Desktop/WindowMover.h"
#include "Platform/Keys/Linux/X11KeyboardOutput.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Pointer/EventMarker.h"
#include "Platform/X11/XConnection.h"
#include "Support/ChildProcess.h"
#include "Support/Processes.h"
#include "Support/RequireService.h"
#include "Support/ScopedVariable.h"
#include "Support/TempFolder.h"
#include "Support/WindowManagerReady.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace ferlune {
namespace {

using Placement = WindowLayout::Placement;
using Result = WindowMover::Result;

// An Xvfb of its own with one window manager; this process's DISPLAY while it lives, so that it disturbs no
// other test.
class PrivateDesktop {
public:
    explicit PrivateDesktop(const std::vector<std::string>& manager) {
        if (const char* display = std::getenv("DISPLAY")) {
            savedDisplay_ = display;
        }
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                                 "1440x900x24", "-nolisten", "tcp", "-noreset"});
        ::close(ready[1]);
        pollfd fd{ready[0], POLLIN, 0};
        char number[16] = {};
        if (::poll(&fd, 1, 10000) == 1 && ::read(ready[0], number, sizeof number - 1) > 0) {
            name_ = ":" + std::string(number, std::strcspn(number, "\n"));
        }
        ::close(ready[0]);
        if (name_.empty()) {
            return;
        }
        ::setenv("DISPLAY", name_.c_str(), 1);
        x_ = XConnection::open();
        manager_.emplace(manager);
    }
    ~PrivateDesktop() {
        x_.reset();
        manager_.reset();
        server_.reset();
        if (savedDisplay_) {
            ::setenv("DISPLAY", savedDisplay_->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    XConnection* x() const { return x_.get(); }

    // The manager took over the screen and published its work area (when it has one: i3 has none).
    bool managed(bool withWorkArea = true) const {
        if (!x_) {
            return false;
        }
        Display* d = x_->display();
        const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        const Atom workArea = XInternAtom(d, "_NET_WORKAREA", False);
        if (!eventually([&] {
                return x_->cardinalProperty(x_->root(), check, XA_WINDOW).has_value() &&
                       (!withWorkArea || !x_->listProperty(x_->root(), workArea, XA_CARDINAL).empty());
            })) {
            return false;
        }
        return windowManagerTakesClients(x_->display());
    }

    Rect workArea() const {
        const Atom atom = XInternAtom(x_->display(), "_NET_WORKAREA", False);
        const auto values = x_->listProperty(x_->root(), atom, XA_CARDINAL);
        if (values.size() < 4) {
            return {};
        }
        return Rect{static_cast<double>(values[0]), static_cast<double>(values[1]), static_cast<double>(values[2]),
                    static_cast<double>(values[3])};
    }

private:
    std::optional<std::string> savedDisplay_;
    std::string name_;
    std::optional<ChildProcess> server_;
    std::optional<ChildProcess> manager_;
    std::unique_ptr<XConnection> x_;
};

// A dock along the left edge that keeps its strip with struts, as panels of desktops do.
Window openDock(Display* d, int width) {
    const Window root = DefaultRootWindow(d);
    const Window dock = XCreateSimpleWindow(d, root, 0, 0, static_cast<unsigned>(width), 900, 0, 0, 0);
    const Atom dockType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, dock, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dockType), 1);
    const long strut[12] = {width, 0, 0, 0, 0, 899, 0, 0, 0, 0, 0, 0};
    XChangeProperty(d, dock, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(d, dock, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(d, dock);
    XFlush(d);
    return dock;
}

// Two monitors side by side, as `xrandr --setmonitor` makes them: the output's on the left, a second on the right.
void splitIntoTwoMonitors(Display* d) {
    const Window root = DefaultRootWindow(d);
    XRRScreenResources* resources = XRRGetScreenResources(d, root);
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->noutput, 1);
    XRRMonitorInfo* left = XRRAllocateMonitor(d, 1);
    left->name = XInternAtom(d, "LEFT", False);
    left->primary = True;
    left->x = 0;
    left->width = 720;
    left->height = 900;
    left->mwidth = 190;
    left->mheight = 254;
    left->outputs[0] = resources->outputs[0];
    XRRSetMonitor(d, root, left);
    XRRMonitorInfo* right = XRRAllocateMonitor(d, 0);
    right->name = XInternAtom(d, "RIGHT", False);
    right->x = 720;
    right->width = 720;
    right->height = 900;
    right->mwidth = 190;
    right->mheight = 254;
    XRRSetMonitor(d, root, right);
    XSync(d, False);
    XFree(left);
    XFree(right);
    XRRFreeScreenResources(resources);
}

bool inside(Rect inner, Rect outer) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

std::string describe(Rect r) {
    return std::to_string(static_cast<int>(r.x)) + "," + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.width)) + "x" + std::to_string(static_cast<int>(r.height));
}

struct Manager {
    const char* name;
    std::vector<std::string> command;
    // It draws a panel of its own along the bottom, which sets no struts.
    bool ownPanel;
    bool showsDesktop;
};

class WindowManagersTest : public ::testing::TestWithParam<Manager> {};

// One manager's row of the table: the window commands on a window that says whose it is and on one that does not,
// with a dock and the manager's own panel; show desktop; two monitors; the keyboard after every posted key.
TEST_P(WindowManagersTest, CommandsLandInsideTheWorkAreaAndLeaveNoKeyDown) {
    const Manager& m = GetParam();
    FERLUNE_REQUIRE_SERVICE(std::filesystem::exists("/usr/bin/Xvfb"), "Xvfb");
    FERLUNE_REQUIRE_SERVICE(std::filesystem::exists("/usr/bin/" + m.command.front()), m.name);
    PrivateDesktop desktop(m.command);
    ASSERT_TRUE(desktop.managed()) << m.name << " manages the screen";
    Display* d = desktop.x()->display();
    openDock(d, 40);

    auto windows = X11Windows::create();
    ASSERT_TRUE(windows);
    ChildProcess withPid({FERLUNE_TEST_WINDOW, "Alpha"});
    ChildProcess withoutPid({"xmessage", "-geometry", "300x120+300+300", "no process id"});
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    std::optional<Windows::Id> alpha;
    std::optional<Windows::Id> message;
    ASSERT_TRUE(eventually([&] {
        for (const auto id : windows->list()) {
            if (!windows->isNormal(id) || !windows->frame(id)) {
                continue;
            }
            if (windows->ownerPid(id) == withPid.pid()) {
                alpha = id;
            } else if (!desktop.x()->cardinalProperty(static_cast<Window>(id), pidAtom, XA_CARDINAL)) {
                message = id;
            }
        }
        return alpha && message;
    })) << m.name
        << ": both windows are managed";

    // The usable area: right of the dock, above the manager's own panel, never outside its work area.
    Rect visible;
    ASSERT_TRUE(eventually([&] {
        const auto screens = windows->screens();
        visible = screens.empty() ? Rect{} : screens.front().visible;
        return visible.x == 40;
    })) << m.name
        << ": the dock's strut, got " << describe(visible);
    EXPECT_TRUE(inside(visible, desktop.workArea()))
        << m.name << ": " << describe(visible) << " in " << describe(desktop.workArea());
    if (m.ownPanel) {
        EXPECT_LT(visible.maxY(), 900) << m.name << ": its panel stays uncovered";
    }

    WindowMover mover(*windows, ::getpid());
    const Rect leftHalf{visible.x, visible.y, std::floor(visible.width / 2), visible.height};
    for (const auto& [what, id, app] :
         {std::tuple{"a window with a process id", *alpha, std::optional(RunningApp{withPid.pid(), {}, {}, {}})},
          std::tuple{"a window without one", *message, std::optional<RunningApp>()}}) {
        // A command acts on the window in front, as a user's does. Bringing the window forward is the set-up, not
        // what is tested: fluxbox may pass over a request that comes while it still settles the windows it has
        // just mapped, and may later hand the focus back to the window it settled last, so the window is brought
        // forward again before every command.
        const auto bringForward = [&] {
            for (int attempt = 0; attempt < 5; ++attempt) {
                if (windows->active() == id ||
                    (windows->activate(id) && eventually([&] { return windows->active() == id; }, 1.0))) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(bringForward()) << m.name << ": " << what;
        const auto before = windows->frame(id);
        ASSERT_TRUE(before);
        EXPECT_EQ(mover.apply(Placement::leftHalf, app), Result::moved) << m.name << ": " << what;
        const auto left = windows->frame(id);
        ASSERT_TRUE(left);
        EXPECT_TRUE(inside(*left, visible) && left->x == leftHalf.x && left->y == leftHalf.y)
            << m.name << ": " << what << " on the left half " << describe(leftHalf) << ", got " << describe(*left);
        ASSERT_TRUE(bringForward()) << m.name << ": " << what;
        EXPECT_EQ(mover.apply(Placement::fill, app), Result::moved) << m.name << ": " << what;
        const auto filled = windows->frame(id);
        ASSERT_TRUE(filled);
        EXPECT_TRUE(inside(*filled, visible) && filled->x == visible.x && filled->y == visible.y)
            << m.name << ": " << what << " fills " << describe(visible) << ", got " << describe(*filled);
        ASSERT_TRUE(bringForward()) << m.name << ": " << what;
        EXPECT_EQ(mover.apply(Placement::fill, app), Result::restored) << m.name << ": " << what;
        EXPECT_TRUE(eventually([&] { return windows->frame(id) == before; }, 2.0))
            << m.name << ": " << what << " back at " << describe(*before) << ", got "
            << describe(windows->frame(id).value_or(Rect{}));
    }

    // Show desktop where the manager offers it, and only there.
    EXPECT_EQ(windows->showingDesktop().has_value(), m.showsDesktop) << m.name;
    if (m.showsDesktop) {
        ASSERT_TRUE(windows->setShowingDesktop(true));
        EXPECT_TRUE(eventually([&] { return windows->showingDesktop() == true; })) << m.name;
        ASSERT_TRUE(windows->setShowingDesktop(false));
        EXPECT_TRUE(eventually([&] { return windows->showingDesktop() == false; })) << m.name;
    }

    // Two monitors: the right one's left half, within the work area.
    splitIntoTwoMonitors(d);
    ASSERT_TRUE(eventually([&] { return windows->screens().size() == 2; })) << m.name;
    ASSERT_TRUE(windows->activate(*alpha));
    ASSERT_TRUE(eventually([&] { return windows->active() == alpha; }));
    ASSERT_TRUE(windows->moveResize(*alpha, Rect{900, 200, 300, 200}));
    const auto right = windows->screens()[1];
    EXPECT_EQ(right.frame, (Rect{720, 0, 720, 900})) << m.name;
    EXPECT_EQ(mover.apply(Placement::leftHalf, std::nullopt), Result::moved) << m.name;
    const auto onRight = windows->frame(*alpha);
    ASSERT_TRUE(onRight);
    EXPECT_TRUE(inside(*onRight, right.visible) && onRight->x == 720)
        << m.name << ": " << describe(*onRight) << " in " << describe(right.visible);

    // Whatever a command posts, the keyboard holds no key afterwards: each desktop's keys, a bare modifier.
    EventMarker marker(SystemClock::shared());
    X11KeyboardOutput keyboard(*desktop.x(), marker);
    // The keys the server has down, as X keycodes: none is the answer wanted.
    auto keysDown = [&] {
        XSync(d, False);
        char keys[32] = {};
        XQueryKeymap(d, keys);
        std::vector<int> down;
        for (int keycode = 0; keycode < 256; ++keycode) {
            if ((static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1) {
                down.push_back(keycode);
            }
        }
        return down;
    };
    // The desktops' programs that take their keys, as stand-ins: without them no key is posted at all.
    const TempFolder programs;
    for (const char* name : {"gnome-shell", "kwin_x11", "plasmashell", "krunner", "spectacle"}) {
        TempFolder::write(programs / name, "#!/bin/sh\n");
        std::filesystem::permissions(programs / name, std::filesystem::perms::owner_all);
    }
    const ScopedVariable path("PATH", programs.path().c_str());
    for (const char* currentDesktop : {"GNOME", "KDE"}) {
        LinuxDesktopShell shell(keyboard, currentDesktop, ::getpid());
        for (const auto command :
             {DesktopShell::Command::overview, DesktopShell::Command::applicationWindows,
              DesktopShell::Command::launcher, DesktopShell::Command::search, DesktopShell::Command::screenshot}) {
            shell.run(command);
            EXPECT_TRUE(eventually([&] { return keysDown().empty(); }, 1.0))
                << m.name << ": " << currentDesktop << " " << static_cast<int>(command) << " left "
                << ::testing::PrintToString(keysDown());
        }
    }
    for (const auto flags : {std::uint64_t{0}, ModifierFlags::command}) {
        ASSERT_TRUE(keyboard.postKey(55, flags, true));
        ASSERT_TRUE(keyboard.postKey(55, flags, false));
        EXPECT_TRUE(eventually([&] { return keysDown().empty(); }, 1.0))
            << m.name << ": a bare Super left " << ::testing::PrintToString(keysDown());
    }
}

// One manager's row for the open-application command: one process with two applications' windows told apart by
// their classes (as an office suite's), two entries of one program told apart by StartupWMClass, and an entry whose
// Exec= is a wrapper script that starts the program as its child. Each command acts on its own entry's windows
// only, which is read back from the server: the active window, the stacking order and WM_STATE.
TEST_P(WindowManagersTest, OpenApplicationActsOnTheEntrysOwnWindows) {
    namespace fs = std::filesystem;
    const Manager& m = GetParam();
    FERLUNE_REQUIRE_SERVICE(fs::exists("/usr/bin/Xvfb"), "Xvfb");
    FERLUNE_REQUIRE_SERVICE(fs::exists("/usr/bin/" + m.command.front()), m.name);
    ensureTestCoreApplication();
    const fs::path scratch = fs::path(::testing::TempDir()) /
                             ("ferlune-OpenApplication-" + std::string(m.name) + "-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "applications");
    const auto entry = [&](const std::string& id, const std::string& exec, const std::string& extra = {}) {
        const auto path = scratch / "applications" / (id + ".desktop");
        std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << exec << "\n" << extra;
        return path.string();
    };
    const std::string program = FERLUNE_TEST_WINDOW;
    const auto writer = entry("office-writer", program + " Writer^office-writer");
    const auto calc = entry("office-calc", program + " Calc^office-calc");
    const auto one = entry("ferlune-one", program + " One^FerluneOne", "StartupWMClass=FerluneOne\n");
    const auto two = entry("ferlune-two", program + " Two^FerluneTwo", "StartupWMClass=FerluneTwo\n");
    const auto script = scratch / "start-wrapped.sh";
    std::ofstream(script) << "#!/bin/sh\n" << program << " Wrapped\n";
    fs::permissions(script, fs::perms::owner_all);
    const auto wrapped = entry("ferlune-wrapped", script.string());

    PrivateDesktop desktop(m.command);
    ASSERT_TRUE(desktop.managed()) << m.name << " manages the screen";
    ChildProcess office({program, "Writer^office-writer", "Calc^office-calc"});
    ChildProcess oneProcess({program, "One^FerluneOne"});
    ChildProcess twoProcess({program, "Two^FerluneTwo"});
    RealDesktopRunner rig({scratch / "applications"});
    ASSERT_TRUE(rig.ready());
    std::map<std::string, Window> window;
    std::string lastMissing;
    ASSERT_TRUE(eventually(
        [&] {
            for (const char* title : {"Writer", "Calc", "One", "Two"}) {
                if (const auto found = rig.titled(title)) {
                    window[title] = *found;
                }
            }
            std::string missing;
            for (const char* title : {"Writer", "Calc", "One", "Two"}) {
                if (!window.contains(title)) {
                    missing += std::string(" ") + title;
                }
            }
            lastMissing = missing;
            return window.size() == 4;
        },
        15.0))
        << m.name << ": not listed:" << lastMissing;
    // Settled: each window shown, so that no window the manager focuses as it maps it comes between.
    ASSERT_TRUE(rig.waitWithEvents([&] {
        return std::all_of(window.begin(), window.end(), [&](const auto& w) { return rig.shown(w.second); });
    })) << m.name;

    // Brings `title`'s window to the front and waits for the history to follow.
    const auto expectFront = [&](const std::string& title, const std::string& path, const char* step) {
        EXPECT_TRUE(rig.waitWithEvents([&] { return rig.activeWindow() == window[title]; }))
            << m.name << ", " << step << ": " << title << " is active";
        EXPECT_TRUE(rig.waitWithEvents([&] {
            return rig.runner->history().current() == AppHistory::App{.path = path};
        })) << m.name
            << ", " << step << ": the history follows";
        EXPECT_FALSE(rig.iconic(window[title])) << m.name << ", " << step;
    };

    // Another application in front to begin with, as a user's click would put it there.
    ASSERT_TRUE(rig.windows->activate(window["Two"]));
    expectFront("Two", two, "the start");

    rig.openApp(writer);
    expectFront("Writer", writer, "one process's first application");
    EXPECT_TRUE(rig.waitWithEvents([&] { return rig.above(window["Writer"], window["Calc"]); })) << m.name;
    rig.openApp(calc);
    expectFront("Calc", calc, "its second application");
    EXPECT_TRUE(rig.waitWithEvents([&] { return rig.above(window["Calc"], window["Writer"]); })) << m.name;
    rig.openApp(calc);
    expectFront("Writer", writer, "again: back to the one before");
    EXPECT_FALSE(rig.iconic(window["Calc"])) << m.name;

    rig.openApp(one);
    expectFront("One", one, "one of two entries of one program");
    EXPECT_FALSE(rig.iconic(window["Two"])) << m.name;
    EXPECT_TRUE(rig.waitWithEvents([&] { return rig.above(window["One"], window["Two"]); })) << m.name;

    rig.openApp(wrapped);
    ASSERT_TRUE(rig.waitWithEvents([&] {
        if (const auto found = rig.titled("Wrapped")) {
            window["Wrapped"] = *found;
        }
        return window.contains("Wrapped");
    })) << m.name
        << ": the wrapper script starts its program";
    struct Closer {
        Display* display;
        Window window;
        ~Closer() {
            XKillClient(display, window);
            XSync(display, False);
        }
    } closeWrapped{rig.x->display(), window["Wrapped"]};
    expectFront("Wrapped", wrapped, "started through a wrapper script");
    rig.openApp(wrapped);
    expectFront("One", one, "the wrapped application again: back to the one before");
    EXPECT_EQ(rig.copiesOf("Wrapped"), 1) << m.name << ": its window is found, no second copy starts";

    // With nothing before it in a new history, the application in front hides: its windows only, and those of
    // another application of the same process or of the same program stay.
    for (const auto& [title, path, sibling] : {std::tuple{"Writer", writer, "Calc"}, std::tuple{"One", one, "Two"}}) {
        rig.runner->bringForward(path);
        expectFront(title, path, "before the hide");
        rig.makeRunner();
        rig.openApp(path);
        EXPECT_TRUE(rig.waitWithEvents([&] { return rig.iconic(window[title]); })) << m.name << ": " << title;
        EXPECT_FALSE(rig.iconic(window[sibling])) << m.name << ": " << sibling << " stays";
    }
    EXPECT_FALSE(rig.iconic(window["Wrapped"])) << m.name;
}

// The frame the window manager really put `window` in, read from the server: the root's child that holds it.
Rect managerFrame(Display* d, Window window) {
    Window current = window;
    while (true) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, current, &root, &parent, &children, &count) == 0) {
            return {};
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            break;
        }
        current = parent;
    }
    XWindowAttributes a{};
    XGetWindowAttributes(d, current, &a);
    return Rect{static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(a.width + 2 * a.border_width),
                static_cast<double>(a.height + 2 * a.border_width)};
}

// i3 with i3bar along the bottom: i3bar keeps its strip with a strut from inside a frame of i3's, listed nowhere;
// i3 publishes no work area and no frame extents, draws each title on the frame around the window, moves floating
// windows and refuses to move tiled ones. Where the frames land is read from the server.
TEST(TilingManagerTest, I3WithItsBarPlacesFloatingWindowsAndSaysTiledOnesCannotMove) {
    namespace fs = std::filesystem;
    FERLUNE_REQUIRE_SERVICE(fs::exists("/usr/bin/Xvfb"), "Xvfb");
    FERLUNE_REQUIRE_SERVICE(fs::exists("/usr/bin/i3") && fs::exists("/usr/bin/i3bar"), "i3 and i3bar");
    const fs::path config = fs::path(::testing::TempDir()) / ("ferlune-i3-" + std::to_string(::getpid()) + ".conf");
    std::ofstream(config) << "# i3 config file (v4)\nfont fixed\nfor_window [title=\"^Floater$\"] floating enable\n"
                             "bar {\n    position bottom\n}\n";
    PrivateDesktop desktop({"i3", "-c", config.string()});
    ASSERT_TRUE(desktop.managed(false)) << "i3 manages the screen";
    Display* d = desktop.x()->display();
    auto windows = X11Windows::create();
    ASSERT_TRUE(windows);

    Rect visible;
    ASSERT_TRUE(eventually([&] {
        const auto screens = windows->screens();
        visible = screens.empty() ? Rect{} : screens.front().visible;
        return visible.maxY() < 900;
    })) << "i3bar's strut, got "
        << describe(visible);
    EXPECT_EQ(visible.x, 0);
    EXPECT_EQ(visible.y, 0);
    EXPECT_EQ(visible.width, 1440);
    EXPECT_GT(visible.height, 850);

    ChildProcess floating({FERLUNE_TEST_WINDOW, "Floater"});
    // Two tiled windows share the screen, each on a half of it.
    ChildProcess tiled({FERLUNE_TEST_WINDOW, "Tiled"});
    ChildProcess neighbour({FERLUNE_TEST_WINDOW, "Neighbour"});
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    std::map<std::string, Windows::Id> window;
    ASSERT_TRUE(eventually([&] {
        for (const auto id : windows->list()) {
            window[desktop.x()->stringProperty(static_cast<Window>(id), name, utf8)] = id;
        }
        return window.contains("Floater") && window.contains("Tiled") && window.contains("Neighbour");
    })) << "both windows are managed";
    std::map<std::string, std::int64_t> pid{{"Floater", floating.pid()}, {"Tiled", tiled.pid()}};

    WindowMover mover(*windows, ::getpid());
    // The command acts on the active window: one that i3 has not yet made active would leave the other window
    // moved, so a command waits for it (a loaded machine may take a few seconds).
    const auto command = [&](const std::string& title, Placement placement) {
        windows->activate(window[title]);
        EXPECT_TRUE(eventually([&] { return windows->active() == window[title]; }, 10.0)) << title << " is active";
        return mover.apply(placement, RunningApp{pid[title], {}, {}, {}});
    };
    const Rect before = managerFrame(d, static_cast<Window>(window["Floater"]));
    const Rect leftHalf{visible.x, visible.y, std::floor(visible.width / 2), visible.height};
    EXPECT_EQ(command("Floater", Placement::leftHalf), Result::moved);
    EXPECT_TRUE(eventually([&] { return managerFrame(d, static_cast<Window>(window["Floater"])) == leftHalf; }, 2.0))
        << "the frame, its title included, on the left half " << describe(leftHalf) << ", got "
        << describe(managerFrame(d, static_cast<Window>(window["Floater"])));
    EXPECT_EQ(command("Floater", Placement::fill), Result::moved);
    EXPECT_TRUE(eventually([&] { return managerFrame(d, static_cast<Window>(window["Floater"])) == visible; }, 2.0))
        << "the frame fills " << describe(visible) << " above the bar, got "
        << describe(managerFrame(d, static_cast<Window>(window["Floater"])));
    EXPECT_EQ(command("Floater", Placement::fill), Result::restored);
    EXPECT_TRUE(eventually([&] { return managerFrame(d, static_cast<Window>(window["Floater"])) == before; }, 2.0))
        << "back at " << describe(before) << ", got "
        << describe(managerFrame(d, static_cast<Window>(window["Floater"])));

    const Rect tiledFrame = managerFrame(d, static_cast<Window>(window["Tiled"]));
    ASSERT_LT(tiledFrame.width, visible.width) << "tiled beside its neighbour";
    for (const Placement placement : {Placement::fill, Placement::fill}) {
        EXPECT_EQ(command("Tiled", placement), Result::cannotMove) << "a tiled window says so every time";
    }
    EXPECT_EQ(managerFrame(d, static_cast<Window>(window["Tiled"])), tiledFrame);
    fs::remove(config);
}

INSTANTIATE_TEST_SUITE_P(FiveManagers, WindowManagersTest,
                         ::testing::Values(Manager{"openbox", {"openbox", "--sm-disable"}, false, true},
                                           Manager{"xfwm4", {"xfwm4", "--compositor=off"}, false, true},
                                           Manager{"metacity", {"metacity"}, false, true},
                                           Manager{"icewm", {"icewm"}, true, true},
                                           Manager{"fluxbox", {"fluxbox"}, true, false}),
                         [](const ::testing::TestParamInfo<Manager>& row) { return std::string(row.param.name); });

} // namespace
} // namespace ferlune
