#include "SessionBackends.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace ferlune {

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The compositor Ferlune talks to for windows and desktops on Wayland. A socket or service left over from another
// session in the environment (SWAYSOCK in a Plasma session started from a sway terminal) must not win over the
// desktop the session names.
enum class Compositor { kwin, sway, none };

Compositor compositorOf(DesktopKind desktop, const SessionFacts& facts) {
    switch (desktop) {
    case DesktopKind::plasma:
        return facts.kwinScripting ? Compositor::kwin : Compositor::none;
    case DesktopKind::sway:
        return facts.swayIpc ? Compositor::sway : Compositor::none;
    case DesktopKind::gnome:
        return Compositor::none;
    case DesktopKind::other:
        break;
    }
    if (facts.swayIpc) {
        return Compositor::sway;
    }
    return facts.kwinScripting ? Compositor::kwin : Compositor::none;
}

} // namespace

SessionBackends SessionBackends::fullX11() {
    return {
        .session = SessionKind::x11,
        .desktop = DesktopKind::other,
        .touch = TouchReading::evdev,
        .pointerHold = PointerHold::x11Barrier,
        .keys = PostedKeys::xtest,
        .front = FrontApp::x11,
        .windows = WindowMoves::x11,
        .desktops = DesktopSwitching::x11,
        .clipboard = ClipboardAccess::x11Selection,
        .overlays = OverlayWindows::x11,
    };
}

SessionKind SessionBackends::sessionOf(const SessionFacts& facts) {
    // X clients under a Wayland compositor reach only XWayland, which sees none of the other clients' input: a
    // session that names Wayland, or a Wayland display, is Wayland whatever DISPLAY says.
    if (facts.sessionType == "wayland" || !facts.waylandDisplay.empty()) {
        return SessionKind::wayland;
    }
    // startx from a console leaves XDG_SESSION_TYPE at "tty": the X server that answers decides.
    return facts.x11Reached ? SessionKind::x11 : SessionKind::none;
}

DesktopKind SessionBackends::desktopOf(const std::string& currentDesktop) {
    std::string_view rest = currentDesktop;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string name = lowered(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (name == "gnome") {
            return DesktopKind::gnome;
        }
        if (name == "kde") {
            return DesktopKind::plasma;
        }
        if (name == "sway") {
            return DesktopKind::sway;
        }
    }
    return DesktopKind::other;
}

SessionBackends SessionBackends::choose(const SessionFacts& facts) {
    SessionBackends chosen;
    chosen.session = sessionOf(facts);
    chosen.desktop = desktopOf(facts.currentDesktop);
    switch (chosen.session) {
    case SessionKind::x11:
        chosen.pointerHold = facts.xfixes ? PointerHold::x11Barrier : PointerHold::none;
        chosen.keys = facts.xtest ? PostedKeys::xtest : PostedKeys::none;
        chosen.front = FrontApp::x11;
        chosen.windows = WindowMoves::x11;
        chosen.desktops = DesktopSwitching::x11;
        chosen.clipboard = ClipboardAccess::x11Selection;
        chosen.overlays = OverlayWindows::x11;
        break;
    case SessionKind::wayland: {
        // XWayland's XTest and barriers reach only X clients: nothing of the X server counts but its windows.
        chosen.pointerHold = facts.uinputWritable ? PointerHold::evdevGrab : PointerHold::none;
        if (facts.uinputWritable) {
            chosen.keys = PostedKeys::uinput;
        } else if (facts.mutterRemoteDesktop) {
            chosen.keys = PostedKeys::mutterRemoteDesktop;
        }
        switch (compositorOf(chosen.desktop, facts)) {
        case Compositor::kwin:
            chosen.front = FrontApp::kwinScript;
            chosen.windows = WindowMoves::kwinScript;
            chosen.desktops = DesktopSwitching::kwinScript;
            break;
        case Compositor::sway:
            chosen.front = FrontApp::swayIpc;
            chosen.desktops = DesktopSwitching::swayIpc;
            break;
        case Compositor::none:
            break;
        }
        chosen.overlays = facts.x11Reached ? OverlayWindows::xwayland : OverlayWindows::none;
        break;
    }
    case SessionKind::none:
        break;
    }
    return chosen;
}

} // namespace ferlune
