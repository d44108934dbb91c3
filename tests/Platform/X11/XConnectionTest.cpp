// gtest first: Xlib's None and Bool macros break its headers.
#include <gtest/gtest.h>
// Qt before Xlib too: its macros break Qt's headers.
#include <QString>
#include <QtGlobal>

#include "Platform/X11/XConnection.h"
#include "Support/RequireService.h"
#include "X11TestSession.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// After the Xlib headers it needs.
#include "Support/PhysicalMouse.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {
namespace {

TEST(XConnection, CardinalPropertyIsOneThirtyTwoBitValueOfTheAskedType) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    X11TestSession user;
    auto x = XConnection::open();
    ASSERT_TRUE(user && x);
    Display* display = user.display();
    const Window root = DefaultRootWindow(display);
    const Atom property = XInternAtom(display, "_FERLUNE_TEST_CARDINAL", False);

    struct Case {
        const char* what;
        Atom type;
        int format;
        std::vector<long> values;
        std::optional<unsigned long> expected;
    };
    const Case cases[] = {
        {"one cardinal", XA_CARDINAL, 32, {7}, 7ul},
        {"another type", XA_WINDOW, 32, {7}, std::nullopt},
        {"no value", XA_CARDINAL, 32, {}, std::nullopt},
        {"16-bit", XA_CARDINAL, 16, {7}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<short> shorts(c.values.begin(), c.values.end());
        const auto* data = c.format == 32 ? reinterpret_cast<const unsigned char*>(c.values.data())
                                          : reinterpret_cast<const unsigned char*>(shorts.data());
        XChangeProperty(display, root, property, c.type, c.format, PropModeReplace, data,
                        static_cast<int>(c.values.size()));
        XSync(display, False);
        EXPECT_EQ(x->cardinalProperty(x->root(), property, XA_CARDINAL), c.expected) << c.what;
    }
    XDeleteProperty(display, root, property);
    XSync(display, False);
    EXPECT_EQ(x->cardinalProperty(x->root(), property, XA_CARDINAL), std::nullopt);
}

std::vector<std::string>& loggedLines() {
    static std::vector<std::string> lines;
    return lines;
}

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    loggedLines().push_back(message.toStdString());
}

TEST(XConnection, AWindowThatIsAlreadyGoneIsNoErrorOthersAreLogged) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    X11TestSession user;
    auto x = XConnection::open();
    ASSERT_TRUE(user && x);
    Display* display = user.display();
    const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);
    XSync(display, False);

    loggedLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    const Atom pid = XInternAtom(x->display(), "_NET_WM_PID", False);
    EXPECT_EQ(x->cardinalProperty(gone, pid, XA_CARDINAL), std::nullopt);
    EXPECT_TRUE(x->listProperty(gone, pid, XA_CARDINAL).empty());
    XSelectInput(x->display(), gone, PropertyChangeMask);
    XSync(x->display(), False);
    EXPECT_TRUE(loggedLines().empty()) << loggedLines().front();

    // An atom the server never made is a fault of ours, and said.
    EXPECT_EQ(x->cardinalProperty(x->root(), static_cast<Atom>(0x7ffffff0), XA_CARDINAL), std::nullopt);
    XSync(x->display(), False);
    qInstallMessageHandler(previous);
    ASSERT_EQ(loggedLines().size(), 1u);
    EXPECT_NE(loggedLines().front().find("X error: BadAtom"), std::string::npos) << loggedLines().front();
}

TEST(XConnection, QueryPointerGivesThePositionOnTheRootWindow) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    X11TestSession user;
    auto x = XConnection::open();
    ASSERT_TRUE(user && x);
    XWarpPointer(user.display(), None, DefaultRootWindow(user.display()), 0, 0, 0, 0, 123, 45);
    XSync(user.display(), False);
    const auto state = x->queryPointer();
    EXPECT_EQ(state.position, (Point{123, 45}));
    EXPECT_EQ(state.mask & (Button1Mask | Button2Mask | Button3Mask), 0u);
}

TEST(XConnection, ReleasesWhatADeadClientLeftHeldThroughXTestOnly) {
    FERLUNE_REQUIRE_SERVICE(std::getenv("DISPLAY") != nullptr, "X server");
    X11TestSession user;
    auto x = XConnection::open();
    ASSERT_TRUE(user && x);
    PhysicalMouse mouse(user.display());
    ASSERT_TRUE(mouse);
    // The user holds the right button on their own mouse.
    mouse.button(3, true);

    // A client presses the left button and Shift through XTest and dies before releasing them.
    Display* crashed = XOpenDisplay(nullptr);
    ASSERT_NE(crashed, nullptr);
    const KeyCode shift = XKeysymToKeycode(crashed, XK_Shift_L);
    XTestFakeButtonEvent(crashed, 1, True, CurrentTime);
    XTestFakeKeyEvent(crashed, shift, True, CurrentTime);
    XCloseDisplay(crashed);
    ASSERT_TRUE(user.waitFor(x.get(), [&] { return (x->queryPointer().mask & Button1Mask) != 0; }));
    EXPECT_NE(x->queryPointer().mask & ShiftMask, 0u) << "X keeps what a dead client pressed";

    EXPECT_EQ(x->releaseXTestHolds(), 2);
    EXPECT_TRUE(user.waitFor(x.get(), [&] { return (x->queryPointer().mask & (Button1Mask | ShiftMask)) == 0; }));
    EXPECT_NE(x->queryPointer().mask & Button3Mask, 0u) << "the user's own button stays held";
    EXPECT_EQ(x->releaseXTestHolds(), 0) << "nothing more to release";

    mouse.button(3, false);
}

} // namespace
} // namespace ferlune
