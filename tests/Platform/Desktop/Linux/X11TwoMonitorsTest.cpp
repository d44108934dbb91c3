// gtest first: Xlib's None and Bool macros break its headers.
#include <gtest/gtest.h>

#include "Platform/Desktop/Linux/X11Windows.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "Platform/Desktop/WindowMover.h"
#include "Support/RequireService.h"
#include "Support/XProperty.h"
#include "TestApplications.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace ferlune {
namespace {

namespace fs = std::filesystem;

// Two monitors side by side, the left one primary, as Xorg's dummy driver shows them: Xvfb cannot.
constexpr const char* dummyConfig = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 256000
  Option "Monitor-DUMMY0" "left"
  Option "Monitor-DUMMY1" "right"
EndSection
Section "Monitor"
  Identifier "left"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1280x800" 83.50 1280 1352 1480 1680 800 803 809 831
  Option "PreferredMode" "1280x800"
  Option "Position" "0 0"
  Option "Primary" "true"
EndSection
Section "Monitor"
  Identifier "right"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806
  Option "PreferredMode" "1024x768"
  Option "Position" "1280 0"
  Option "Enable" "true"
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "left"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3000 2000
  EndSubSection
EndSection
)";

// Xorg and openbox of the test's own, on a display of their own; stopped with the object.
class DummyDesktop {
public:
    explicit DummyDesktop(const fs::path& folder) {
        const fs::path config = folder / "dummy.conf";
        std::ofstream(config) << dummyConfig;
        int display[2];
        if (::pipe(display) != 0) {
            return;
        }
        const std::string fd = std::to_string(display[1]);
        const std::string configPath = config.string();
        const std::string log = (folder / "xorg.log").string();
        xorg_ = spawn({"/usr/bin/Xorg", "-displayfd", fd, "-config", configPath, "-noreset", "-nolisten", "tcp",
                       "-logfile", log});
        ::close(display[1]);
        pollfd ready{display[0], POLLIN, 0};
        char number[16] = {};
        if (::poll(&ready, 1, 20000) == 1 && ::read(display[0], number, sizeof number - 1) > 0) {
            displayName_ = ":" + std::string(number, std::strcspn(number, "\n"));
        }
        ::close(display[0]);
        if (displayName_.empty()) {
            return;
        }
        ::setenv("DISPLAY", displayName_.c_str(), 1);
    }

    // Windows mapped before the window manager starts are taken over by it at once; one mapped while it still
    // starts up may be missed.
    bool startWindowManager() {
        openbox_ = spawn({"/usr/bin/openbox", "--sm-disable"});
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr) {
            return false;
        }
        const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
        const bool ready = eventually([&] {
            int count = 0;
            Atom* atoms = XListProperties(d, DefaultRootWindow(d), &count);
            bool found = false;
            for (int i = 0; i < count; ++i) {
                found = found || atoms[i] == check;
            }
            if (atoms != nullptr) {
                XFree(atoms);
            }
            return found;
        });
        XCloseDisplay(d);
        return ready;
    }

    ~DummyDesktop() {
        for (const pid_t pid : {openbox_, xorg_}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    bool started() const { return !displayName_.empty(); }

private:
    static pid_t spawn(std::vector<std::string> words) {
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
    }

    pid_t xorg_ = 0;
    pid_t openbox_ = 0;
    std::string displayName_;
};

TEST(X11TwoMonitors, WindowGoesToTheMonitorShowingMoreOfIt) {
    if (::geteuid() != 0 && std::getenv("CI") == nullptr) {
        GTEST_SKIP() << "Xorg with the dummy driver needs root; run the tests as root or under CI";
    }
    FERLUNE_REQUIRE_SERVICE(::geteuid() == 0, "Root (for Xorg with the dummy driver)");
    FERLUNE_REQUIRE_SERVICE(fs::exists("/usr/bin/Xorg") && fs::exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"),
                            "Xorg with the dummy driver");
    const fs::path folder = fs::path(::testing::TempDir()) / "ferlune-X11TwoMonitors";
    fs::remove_all(folder);
    fs::create_directories(folder);
    DummyDesktop desktop(folder);
    ASSERT_TRUE(desktop.started()) << "Xorg started; see " << (folder / "xorg.log").string();
    auto windows = X11Windows::create();
    ASSERT_TRUE(windows);
    const auto screens = windows->screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1280, 800})) << "the primary monitor first";
    EXPECT_EQ(screens[1].frame, (Rect{1280, 0, 1024, 768}));

    TestApplications apps;
    const pid_t pid = apps.start({"Straddler"});
    Display* user = XOpenDisplay(nullptr);
    ASSERT_NE(user, nullptr);
    const Atom pidAtom = XInternAtom(user, "_NET_WM_PID", False);
    ASSERT_TRUE(eventually([&] {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        bool mapped = false;
        if (XQueryTree(user, DefaultRootWindow(user), &root, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes{};
                if (hasProperty(user, children[i], pidAtom)) {
                    mapped = mapped || (XGetWindowAttributes(user, children[i], &attributes) != 0 &&
                                        attributes.map_state == IsViewable);
                }
            }
            XFree(children);
        }
        return mapped;
    })) << "the test application's window is shown";
    XCloseDisplay(user);
    ASSERT_TRUE(desktop.startWindowManager()) << "openbox started";
    std::optional<Windows::Id> window;
    ASSERT_TRUE(eventually([&] {
        for (const auto id : windows->list()) {
            if (windows->ownerPid(id) == pid) {
                window = id;
            }
        }
        return window.has_value();
    }));
    SimFrontApplication front;
    WindowMover mover(*windows, ::getpid());
    const RunningApp app{pid, std::nullopt, "Straddler", std::nullopt};

    ASSERT_TRUE(windows->moveResize(*window, Rect{1000, 100, 600, 400})); // 280 px left, 320 px right
    EXPECT_EQ(mover.apply(WindowLayout::Placement::fill, app), WindowMover::Result::moved);
    // The mover waits a moment for the manager's answer; a loaded machine's openbox may finish the resize later.
    EXPECT_TRUE(eventually([&] {
        return windows->frame(*window) == Rect{1280, 0, 1024, 768};
    })) << "at "
        << ::testing::PrintToString(windows->frame(*window));

    ASSERT_TRUE(windows->moveResize(*window, Rect{980, 100, 600, 400})); // 300 px on each: the primary wins
    EXPECT_EQ(mover.apply(WindowLayout::Placement::leftHalf, app), WindowMover::Result::moved);
    EXPECT_TRUE(eventually([&] {
        return windows->frame(*window) == Rect{0, 0, 640, 800};
    })) << "at "
        << ::testing::PrintToString(windows->frame(*window));
}

} // namespace
} // namespace ferlune
