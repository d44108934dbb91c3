// gtest first: Xlib's None and Bool macros break its headers.
#include <gtest/gtest.h>

#include "Platform/Concurrency/ManualScheduler.h"
#include "Platform/Desktop/Linux/X11Desktops.h"
#include "Platform/X11/X11TestSession.h"
#include "Platform/X11/XConnection.h"
#include "Support/RequireService.h"

#include <X11/Xatom.h>

#include <cstdlib>
#include <optional>

namespace ferlune {
namespace {

class X11DesktopsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
        x = XConnection::open();
        ASSERT_TRUE(user && x);
        count = XInternAtom(user.display(), "_NET_NUMBER_OF_DESKTOPS", False);
        current = XInternAtom(user.display(), "_NET_CURRENT_DESKTOP", False);
        ASSERT_GE(x->cardinalProperty(x->root(), count, XA_CARDINAL).value_or(0), 4ul)
            << "the window manager's desktops";
        switchTo(0);
    }
    void TearDown() override {
        if (x) {
            switchTo(0);
        }
    }

    std::optional<unsigned long> desktop() const { return x->cardinalProperty(x->root(), current, XA_CARDINAL); }

    // As a pager would ask, then waits for the window manager.
    void switchTo(long target) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = DefaultRootWindow(user.display());
        event.xclient.message_type = current;
        event.xclient.format = 32;
        event.xclient.data.l[0] = target;
        XSendEvent(user.display(), event.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask,
                   &event);
        XFlush(user.display());
        ASSERT_TRUE(user.waitFor(x.get(), [&] { return desktop() == static_cast<unsigned long>(target); }));
    }

    X11TestSession user;
    std::unique_ptr<XConnection> x;
    ManualScheduler clock{100};
    Atom count = 0;
    Atom current = 0;
};

TEST_F(X11DesktopsTest, BackToBackStepsStepFromTheDesktopLastAskedFor) {
    X11Desktops desktops(*x, clock);
    // While the server is grabbed the window manager cannot act on the requests: both steps read desktop 0.
    XGrabServer(x->display());
    EXPECT_TRUE(desktops.step(true));
    clock.advance(0.02);
    EXPECT_TRUE(desktops.step(true));
    XUngrabServer(x->display());
    XFlush(x->display());
    EXPECT_TRUE(user.waitFor(x.get(), [&] { return desktop() == 2ul; })) << "at desktop " << desktop().value_or(99);

    // The property has caught up: it leads again.
    clock.advance(0.02);
    EXPECT_TRUE(desktops.step(false));
    EXPECT_TRUE(user.waitFor(x.get(), [&] { return desktop() == 1ul; }));
}

TEST_F(X11DesktopsTest, TheDesktopAskedForIsForgottenAfterAWhile) {
    X11Desktops desktops(*x, clock);
    EXPECT_TRUE(desktops.step(true));
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return desktop() == 1ul; }));
    // Another client moves back; later steps go from where the desktop is.
    switchTo(0);
    clock.advance(X11Desktops::settleSeconds);
    EXPECT_TRUE(desktops.step(true));
    EXPECT_TRUE(user.waitFor(x.get(), [&] { return desktop() == 1ul; }));
}

} // namespace
} // namespace ferlune
