#pragma once

#include "GestureCore/EnumTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ferlune {

// The kind of graphical session Ferlune runs in.
enum class SessionKind : std::uint8_t {
    x11,     // an X server of its own: every facility goes through it
    wayland, // a Wayland compositor; Ferlune's own windows live on its XWayland server
    none,    // neither (a text console, a service without a display)
};

// The desktops whose compositors Ferlune knows a way into; every other one is `other`.
enum class DesktopKind : std::uint8_t { gnome, plasma, sway, other };

// How the trackpads' finger positions are read.
enum class TouchReading : std::uint8_t { evdev };
// How the pointer is kept still during a slide and a corner tap kept from clicking.
enum class PointerHold : std::uint8_t {
    x11Barrier, // XFixes barriers around the pointer, a passive button grab for clicks
    evdevGrab,  // the trackpad grabbed and copied to a uinput device that loses the contacts a gesture owns
    none,
};
// How keys are posted to the window in front.
enum class PostedKeys : std::uint8_t { xtest, uinput, mutterRemoteDesktop, none };
// How the application in front is told.
enum class FrontApp : std::uint8_t { x11, swayIpc, kwinScript, none };
// How the window in front is moved to a half or filled, and the desktop shown.
enum class WindowMoves : std::uint8_t { x11, kwinScript, none };
// How the desktop's virtual desktops are stepped through.
enum class DesktopSwitching : std::uint8_t { x11, swayIpc, kwinScript, none };
// How copies are read for the clipboard history and clips put back.
enum class ClipboardAccess : std::uint8_t { x11Selection, none };
// Where the on-screen displays, the strip and the wheel are shown.
enum class OverlayWindows : std::uint8_t {
    x11,      // windows of the X server of the session
    xwayland, // windows of the compositor's XWayland server, placed where they ask
    none,
};

// What Ferlune can learn of its session at start: the environment it was given and what answers on it.
struct SessionFacts {
    // XDG_SESSION_TYPE, XDG_CURRENT_DESKTOP (a colon-separated list), WAYLAND_DISPLAY, DISPLAY and SWAYSOCK as
    // given; unset is empty.
    std::string sessionType;
    std::string currentDesktop;
    std::string waylandDisplay;
    std::string x11Display;
    // Whether an X server answered on x11Display, and which of the extensions Ferlune uses it offers.
    bool x11Reached = false;
    bool xtest = false;
    bool xfixes = false;
    bool xinput2 = false;
    // sway's IPC socket answered (SWAYSOCK).
    bool swayIpc = false;
    // KWin's script loader is on the session bus (org.kde.KWin, /Scripting).
    bool kwinScripting = false;
    // mutter's remote desktop service is on the session bus (org.gnome.Mutter.RemoteDesktop).
    bool mutterRemoteDesktop = false;
    // /dev/uinput may be written by this user.
    bool uinputWritable = false;

    friend bool operator==(const SessionFacts&, const SessionFacts&) = default;
};

// The backend chosen for each facility, once at start.
struct SessionBackends {
    SessionKind session = SessionKind::none;
    DesktopKind desktop = DesktopKind::other;
    TouchReading touch = TouchReading::evdev;
    PointerHold pointerHold = PointerHold::none;
    PostedKeys keys = PostedKeys::none;
    FrontApp front = FrontApp::none;
    WindowMoves windows = WindowMoves::none;
    DesktopSwitching desktops = DesktopSwitching::none;
    ClipboardAccess clipboard = ClipboardAccess::none;
    OverlayWindows overlays = OverlayWindows::none;

    // The backends of an X11 session whose server offers everything: what every X11 test and the simulated
    // desktop assume.
    static SessionBackends fullX11();

    // The whole choice: a pure function of the facts, so that every session can be checked without one.
    static SessionBackends choose(const SessionFacts& facts);

    static SessionKind sessionOf(const SessionFacts& facts);
    // The first desktop of XDG_CURRENT_DESKTOP's list Ferlune knows, case-insensitive.
    static DesktopKind desktopOf(const std::string& currentDesktop);

    friend bool operator==(const SessionBackends&, const SessionBackends&) = default;
};

template <> struct EnumNames<SessionKind> {
    static constexpr std::array<EnumRow<SessionKind>, 3> rows{{
        {SessionKind::x11, "x11"},
        {SessionKind::wayland, "wayland"},
        {SessionKind::none, "none"},
    }};
};

template <> struct EnumNames<DesktopKind> {
    static constexpr std::array<EnumRow<DesktopKind>, 4> rows{{
        {DesktopKind::gnome, "gnome"},
        {DesktopKind::plasma, "plasma"},
        {DesktopKind::sway, "sway"},
        {DesktopKind::other, "other"},
    }};
};

template <> struct EnumNames<TouchReading> {
    static constexpr std::array<EnumRow<TouchReading>, 1> rows{{
        {TouchReading::evdev, "evdev"},
    }};
};

template <> struct EnumNames<PointerHold> {
    static constexpr std::array<EnumRow<PointerHold>, 3> rows{{
        {PointerHold::x11Barrier, "x11Barrier"},
        {PointerHold::evdevGrab, "evdevGrab"},
        {PointerHold::none, "none"},
    }};
};

template <> struct EnumNames<PostedKeys> {
    static constexpr std::array<EnumRow<PostedKeys>, 4> rows{{
        {PostedKeys::xtest, "xtest"},
        {PostedKeys::uinput, "uinput"},
        {PostedKeys::mutterRemoteDesktop, "mutterRemoteDesktop"},
        {PostedKeys::none, "none"},
    }};
};

template <> struct EnumNames<FrontApp> {
    static constexpr std::array<EnumRow<FrontApp>, 4> rows{{
        {FrontApp::x11, "x11"},
        {FrontApp::swayIpc, "swayIpc"},
        {FrontApp::kwinScript, "kwinScript"},
        {FrontApp::none, "none"},
    }};
};

template <> struct EnumNames<WindowMoves> {
    static constexpr std::array<EnumRow<WindowMoves>, 3> rows{{
        {WindowMoves::x11, "x11"},
        {WindowMoves::kwinScript, "kwinScript"},
        {WindowMoves::none, "none"},
    }};
};

template <> struct EnumNames<DesktopSwitching> {
    static constexpr std::array<EnumRow<DesktopSwitching>, 4> rows{{
        {DesktopSwitching::x11, "x11"},
        {DesktopSwitching::swayIpc, "swayIpc"},
        {DesktopSwitching::kwinScript, "kwinScript"},
        {DesktopSwitching::none, "none"},
    }};
};

template <> struct EnumNames<ClipboardAccess> {
    static constexpr std::array<EnumRow<ClipboardAccess>, 2> rows{{
        {ClipboardAccess::x11Selection, "x11Selection"},
        {ClipboardAccess::none, "none"},
    }};
};

template <> struct EnumNames<OverlayWindows> {
    static constexpr std::array<EnumRow<OverlayWindows>, 3> rows{{
        {OverlayWindows::x11, "x11"},
        {OverlayWindows::xwayland, "xwayland"},
        {OverlayWindows::none, "none"},
    }};
};

} // namespace ferlune
