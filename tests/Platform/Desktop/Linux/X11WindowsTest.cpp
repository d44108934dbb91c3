// gtest first: Xlib's None and Bool macros break its headers.
#include <gtest/gtest.h>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Desktop/Linux/X11Desktops.h"
#include "Platform/Desktop/Linux/X11Windows.h"
#include "Platform/Desktop/Sim/SimFrontApplication.h"
#include "Platform/Desktop/SpaceSwitcher.h"
#include "Platform/Desktop/WindowMover.h"
#include "Platform/X11/XConnection.h"
#include "Support/RequireService.h"
#include "TestApplications.h"

#include <X11/Xatom.h>

namespace ferlune {
namespace {

using Placement = WindowLayout::Placement;
using Result = WindowMover::Result;

// Openbox on the test command's 1440 × 900 Xvfb, without docks: the usable area is the whole screen.
const Rect leftHalf{0, 0, 720, 900};
const Rect rightHalf{720, 0, 720, 900};
const Rect whole{0, 0, 1440, 900};

class X11WindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
        windows = X11Windows::create();
        x = XConnection::open();
        ASSERT_TRUE(windows && x);
        desktops = std::make_unique<X11Desktops>(*x, SystemClock::shared());
        ASSERT_GE(desktops->count(), 4) << "the window manager gives four desktops";
        desktops->switchTo(0);
        ASSERT_TRUE(eventually([&] { return desktops->current() == 0; }));
    }

    // The windows of `pid` once the window manager manages and decorates all `count` of them.
    std::vector<Windows::Id> windowsOf(pid_t pid, std::size_t count) {
        const Atom extents = XInternAtom(x->display(), "_NET_FRAME_EXTENTS", False);
        std::vector<Windows::Id> found;
        eventually([&] {
            found.clear();
            for (const auto id : windows->list()) {
                if (windows->ownerPid(id) == pid &&
                    x->listProperty(static_cast<Window>(id), extents, XA_CARDINAL).size() == 4) {
                    found.push_back(id);
                }
            }
            return found.size() == count;
        });
        return found;
    }

    // Asks the window manager to add a state to the window, as a user's click on its title bar would.
    void addState(Windows::Id window, const char* state) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<Window>(window);
        event.xclient.message_type = XInternAtom(x->display(), "_NET_WM_STATE", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;
        event.xclient.data.l[1] = static_cast<long>(XInternAtom(x->display(), state, False));
        event.xclient.data.l[3] = 2;
        XSendEvent(x->display(), x->root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
        XFlush(x->display());
    }

    // The client area as the application sees it, in root coordinates.
    Rect clientArea(Windows::Id window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(x->display(), static_cast<Window>(window), &attributes);
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        XTranslateCoordinates(x->display(), static_cast<Window>(window), x->root(), 0, 0, &rootX, &rootY, &child);
        return Rect{static_cast<double>(rootX), static_cast<double>(rootY), static_cast<double>(attributes.width),
                    static_cast<double>(attributes.height)};
    }

    // The frame read back, and the client inside it: the frame less the decorations.
    void expectFrame(Windows::Id window, Rect expected, const char* what) {
        const auto frame = windows->frame(window);
        ASSERT_TRUE(frame) << what;
        EXPECT_EQ(*frame, expected) << what;
        const auto e = x->listProperty(static_cast<Window>(window),
                                       XInternAtom(x->display(), "_NET_FRAME_EXTENTS", False), XA_CARDINAL);
        ASSERT_EQ(e.size(), 4u);
        const Rect client = clientArea(window);
        EXPECT_EQ(client.x, expected.x + static_cast<double>(e[0])) << what;
        EXPECT_EQ(client.y, expected.y + static_cast<double>(e[2])) << what;
        EXPECT_EQ(client.width, expected.width - static_cast<double>(e[0] + e[1])) << what;
        EXPECT_EQ(client.height, expected.height - static_cast<double>(e[2] + e[3])) << what;
    }

    RunningApp appOf(pid_t pid) { return RunningApp{pid, std::nullopt, "Test window", std::nullopt}; }

    TestApplications apps;
    std::unique_ptr<X11Windows> windows;
    std::unique_ptr<XConnection> x;
    std::unique_ptr<X11Desktops> desktops;
    SimFrontApplication front;
};

TEST_F(X11WindowsTest, HalvesFillAndFillAgainRestore) {
    const pid_t pid = apps.start({"Alpha"});
    const auto ids = windowsOf(pid, 1);
    ASSERT_EQ(ids.size(), 1u);
    const auto original = windows->frame(ids[0]);
    ASSERT_TRUE(original);
    WindowMover mover(*windows, ::getpid());
    const auto app = appOf(pid);

    EXPECT_EQ(mover.apply(Placement::leftHalf, app), Result::moved);
    expectFrame(ids[0], leftHalf, "left half");
    EXPECT_EQ(mover.apply(Placement::rightHalf, app), Result::moved);
    expectFrame(ids[0], rightHalf, "right half");
    EXPECT_EQ(mover.apply(Placement::fill, app), Result::moved);
    expectFrame(ids[0], whole, "fill");
    EXPECT_EQ(mover.apply(Placement::fill, app), Result::restored);
    ASSERT_TRUE(eventually([&] { return windows->frame(ids[0]) == original; }, 1.0));
    expectFrame(ids[0], *original, "restored");
}

TEST_F(X11WindowsTest, MaximizedWindowMovesAndFullScreenOneCannot) {
    const pid_t pid = apps.start({"Beta", "Gamma"});
    const auto ids = windowsOf(pid, 2);
    ASSERT_EQ(ids.size(), 2u);
    WindowMover mover(*windows, ::getpid());

    addState(ids[0], "_NET_WM_STATE_MAXIMIZED_VERT");
    addState(ids[0], "_NET_WM_STATE_MAXIMIZED_HORZ");
    ASSERT_TRUE(eventually([&] { return windows->state(ids[0]).maximized; }));
    ASSERT_TRUE(windows->activate(ids[0]));
    ASSERT_TRUE(eventually([&] { return windows->active() == ids[0]; }));
    EXPECT_EQ(mover.apply(Placement::leftHalf, appOf(pid)), Result::moved);
    expectFrame(ids[0], leftHalf, "the maximized window");
    EXPECT_FALSE(windows->state(ids[0]).maximized);

    addState(ids[1], "_NET_WM_STATE_FULLSCREEN");
    ASSERT_TRUE(eventually([&] { return windows->state(ids[1]).fullScreen; }));
    ASSERT_TRUE(windows->activate(ids[1]));
    ASSERT_TRUE(eventually([&] { return windows->active() == ids[1]; }));
    const auto before = windows->frame(ids[1]);
    EXPECT_EQ(mover.apply(Placement::leftHalf, appOf(pid)), Result::cannotMove);
    EXPECT_EQ(windows->frame(ids[1]), before);
}

TEST_F(X11WindowsTest, SpaceSwitcherReachesTheApplicationsDesktop) {
    const pid_t far = apps.start({"Far@2"});
    const pid_t near = apps.start({"Near@0", "NearToo@2"});
    ASSERT_EQ(windowsOf(far, 1).size(), 1u);
    ASSERT_EQ(windowsOf(near, 2).size(), 2u);
    const auto farWindow = windowsOf(far, 1)[0];
    EXPECT_EQ(windows->desktop(farWindow), 2);
    SpaceSwitcher switcher(*windows, *desktops);

    EXPECT_EQ(switcher.movesToReach(near), 0) << "a window on the current desktop";
    EXPECT_EQ(switcher.movesToReach(far), 2);
    EXPECT_DOUBLE_EQ(switcher.move(2), 0.59);
    EXPECT_TRUE(eventually([&] { return desktops->current() == 2; }));
    EXPECT_EQ(switcher.movesToReach(far), 0);
    EXPECT_EQ(switcher.windowToActivate(far), farWindow);

    desktops->switchTo(3);
    ASSERT_TRUE(eventually([&] { return desktops->current() == 3; }));
    EXPECT_EQ(switcher.movesToReach(near), -1);
    EXPECT_DOUBLE_EQ(switcher.move(-3), 0.71);
    EXPECT_TRUE(eventually([&] { return desktops->current() == 0; }));
}

TEST_F(X11WindowsTest, ShowDesktopIconifyAndActivate) {
    const pid_t pid = apps.start({"Delta"});
    const auto ids = windowsOf(pid, 1);
    ASSERT_EQ(ids.size(), 1u);

    ASSERT_TRUE(windows->setShowingDesktop(true));
    EXPECT_TRUE(eventually([&] { return windows->showingDesktop() == true; }));
    ASSERT_TRUE(windows->setShowingDesktop(false));
    EXPECT_TRUE(eventually([&] { return windows->showingDesktop() == false; }));

    ASSERT_TRUE(windows->iconify(ids[0]));
    EXPECT_TRUE(eventually([&] { return windows->state(ids[0]).hidden; }));
    ASSERT_TRUE(windows->activate(ids[0]));
    EXPECT_TRUE(eventually([&] { return !windows->state(ids[0]).hidden && windows->active() == ids[0]; }));
    EXPECT_TRUE(windows->isNormal(ids[0]));
    EXPECT_EQ(windows->screens().size(), 1u);
    EXPECT_EQ(windows->screens()[0].visible, whole);
}

} // namespace
} // namespace ferlune
