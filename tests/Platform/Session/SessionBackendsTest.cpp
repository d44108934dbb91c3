#include "Platform/Session/SessionBackends.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ferlune {

void PrintTo(const SessionBackends& b, std::ostream* out) {
    *out << "{session " << rawValue(b.session) << ", desktop " << rawValue(b.desktop) << ", hold "
         << rawValue(b.pointerHold) << ", keys " << rawValue(b.keys) << ", front " << rawValue(b.front) << ", windows "
         << rawValue(b.windows) << ", desktops " << rawValue(b.desktops) << ", clipboard " << rawValue(b.clipboard)
         << ", overlays " << rawValue(b.overlays) << "}";
}

namespace {

// An X11 session whose server offers every extension.
SessionFacts x11(std::string desktop = "") {
    SessionFacts facts;
    facts.sessionType = "x11";
    facts.currentDesktop = std::move(desktop);
    facts.x11Display = ":0";
    facts.x11Reached = facts.xtest = facts.xfixes = facts.xinput2 = true;
    return facts;
}

// A Wayland session with XWayland (which offers its extensions too, reaching only X clients).
SessionFacts wayland(std::string desktop) {
    SessionFacts facts = x11(std::move(desktop));
    facts.sessionType = "wayland";
    facts.waylandDisplay = "wayland-0";
    return facts;
}

template <typename Change> SessionFacts with(SessionFacts facts, Change change) {
    change(facts);
    return facts;
}

TEST(SessionBackendsTest, AnX11SessionUsesTheXServerForEverythingItOffers) {
    EXPECT_EQ(SessionBackends::choose(x11()), SessionBackends::fullX11());
    // The desktop's name and a compositor's services change nothing on X11.
    SessionBackends plasma = SessionBackends::choose(with(x11("KDE"), [](SessionFacts& f) {
        f.kwinScripting = true;
        f.swayIpc = true;
        f.uinputWritable = true;
    }));
    EXPECT_EQ(plasma.desktop, DesktopKind::plasma);
    plasma.desktop = DesktopKind::other;
    EXPECT_EQ(plasma, SessionBackends::fullX11());

    // startx from a console: the session says "tty", the X server answering makes it X11.
    EXPECT_EQ(SessionBackends::choose(with(x11(), [](SessionFacts& f) { f.sessionType = "tty"; })),
              SessionBackends::fullX11());

    const SessionBackends bare = SessionBackends::choose(with(x11(), [](SessionFacts& f) {
        f.xtest = false;
        f.xfixes = false;
    }));
    EXPECT_EQ(bare.keys, PostedKeys::none);
    EXPECT_EQ(bare.pointerHold, PointerHold::none);
    EXPECT_EQ(bare.front, FrontApp::x11);
}

TEST(SessionBackendsTest, EachWaylandFacilityFollowsTheDesktopAndWhatItsCompositorOffers) {
    struct Row {
        const char* name;
        SessionFacts facts;
        PointerHold hold;
        PostedKeys keys;
        FrontApp front;
        WindowMoves windows;
        DesktopSwitching desktops;
    };
    const auto kwin = [](SessionFacts& f) { f.kwinScripting = true; };
    const auto sway = [](SessionFacts& f) { f.swayIpc = true; };
    const auto uinput = [](SessionFacts& f) { f.uinputWritable = true; };
    const auto mutter = [](SessionFacts& f) { f.mutterRemoteDesktop = true; };
    const Row rows[] = {
        {"Plasma", with(with(wayland("KDE"), kwin), uinput), PointerHold::evdevGrab, PostedKeys::uinput,
         FrontApp::kwinScript, WindowMoves::kwinScript, DesktopSwitching::kwinScript},
        {"Plasma without uinput", with(wayland("KDE"), kwin), PointerHold::none, PostedKeys::none, FrontApp::kwinScript,
         WindowMoves::kwinScript, DesktopSwitching::kwinScript},
        {"Plasma whose KWin does not answer", wayland("KDE"), PointerHold::none, PostedKeys::none, FrontApp::none,
         WindowMoves::none, DesktopSwitching::none},
        {"sway", with(with(wayland("sway"), sway), uinput), PointerHold::evdevGrab, PostedKeys::uinput,
         FrontApp::swayIpc, WindowMoves::none, DesktopSwitching::swayIpc},
        {"sway without its socket", wayland("sway"), PointerHold::none, PostedKeys::none, FrontApp::none,
         WindowMoves::none, DesktopSwitching::none},
        {"GNOME with uinput", with(with(wayland("GNOME"), uinput), mutter), PointerHold::evdevGrab, PostedKeys::uinput,
         FrontApp::none, WindowMoves::none, DesktopSwitching::none},
        {"GNOME without uinput", with(wayland("ubuntu:GNOME"), mutter), PointerHold::none,
         PostedKeys::mutterRemoteDesktop, FrontApp::none, WindowMoves::none, DesktopSwitching::none},
        {"GNOME with a sway socket left in the environment", with(with(wayland("GNOME"), sway), mutter),
         PointerHold::none, PostedKeys::mutterRemoteDesktop, FrontApp::none, WindowMoves::none, DesktopSwitching::none},
        {"Plasma with a sway socket left in the environment", with(with(wayland("KDE"), sway), kwin), PointerHold::none,
         PostedKeys::none, FrontApp::kwinScript, WindowMoves::kwinScript, DesktopSwitching::kwinScript},
        {"an unnamed desktop on sway", with(wayland(""), sway), PointerHold::none, PostedKeys::none, FrontApp::swayIpc,
         WindowMoves::none, DesktopSwitching::swayIpc},
        {"an unnamed desktop on KWin", with(wayland("Hyprland"), kwin), PointerHold::none, PostedKeys::none,
         FrontApp::kwinScript, WindowMoves::kwinScript, DesktopSwitching::kwinScript},
        {"weston: nothing offered", with(wayland("weston"), uinput), PointerHold::evdevGrab, PostedKeys::uinput,
         FrontApp::none, WindowMoves::none, DesktopSwitching::none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SessionBackends chosen = SessionBackends::choose(row.facts);
        EXPECT_EQ(chosen.session, SessionKind::wayland);
        EXPECT_EQ(chosen.touch, TouchReading::evdev);
        EXPECT_EQ(chosen.pointerHold, row.hold);
        EXPECT_EQ(chosen.keys, row.keys);
        EXPECT_EQ(chosen.front, row.front);
        EXPECT_EQ(chosen.windows, row.windows);
        EXPECT_EQ(chosen.desktops, row.desktops);
        // XWayland's clipboard bridge is not relied on yet; the overlays stay on XWayland.
        EXPECT_EQ(chosen.clipboard, ClipboardAccess::none);
        EXPECT_EQ(chosen.overlays, OverlayWindows::xwayland);
    }
}

TEST(SessionBackendsTest, AWaylandDisplayOutweighsTheXServerOfXWayland) {
    // A session type left unset (started by hand) with both displays: the compositor is the session.
    SessionFacts facts = x11("KDE");
    facts.sessionType = "";
    facts.waylandDisplay = "wayland-1";
    facts.kwinScripting = true;
    const SessionBackends chosen = SessionBackends::choose(facts);
    EXPECT_EQ(chosen.session, SessionKind::wayland);
    EXPECT_EQ(chosen.keys, PostedKeys::none) << "XWayland's XTest reaches only X clients";
    EXPECT_EQ(chosen.pointerHold, PointerHold::none) << "XWayland's barriers hold only its own pointer";

    // A Wayland session without XWayland has nowhere to show the overlays.
    facts.x11Reached = false;
    EXPECT_EQ(SessionBackends::choose(facts).overlays, OverlayWindows::none);
}

TEST(SessionBackendsTest, WithoutAnyDisplayNothingButTheTrackpadIsThere) {
    SessionFacts console;
    console.sessionType = "tty";
    console.uinputWritable = true;
    const SessionBackends chosen = SessionBackends::choose(console);
    EXPECT_EQ(chosen, (SessionBackends{.session = SessionKind::none}));
    // An X11 session whose server does not answer is no session to work in either.
    EXPECT_EQ(SessionBackends::choose(with(x11(), [](SessionFacts& f) { f.x11Reached = false; })).session,
              SessionKind::none);
}

TEST(SessionBackendsTest, TheDesktopIsTheFirstKnownNameOfTheList) {
    const struct {
        const char* given;
        DesktopKind expected;
    } rows[] = {
        {"GNOME", DesktopKind::gnome},
        {"ubuntu:GNOME", DesktopKind::gnome},
        {"GNOME-Classic:GNOME", DesktopKind::gnome},
        {"KDE", DesktopKind::plasma},
        {"kde", DesktopKind::plasma},
        {"sway", DesktopKind::sway},
        {"sway:wlroots", DesktopKind::sway},
        {"XFCE", DesktopKind::other},
        {"", DesktopKind::other},
        {"::", DesktopKind::other},
        {"KDEish", DesktopKind::other},
        {"X-Cinnamon:KDE:GNOME", DesktopKind::plasma},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SessionBackends::desktopOf(row.given), row.expected) << '"' << row.given << '"';
    }
}

} // namespace
} // namespace ferlune
