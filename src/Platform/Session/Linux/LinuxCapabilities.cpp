#include "LinuxCapabilities.h"

#include "Platform/Lights/KeyboardBacklight.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>

// After Qt: Xlib defines macros (Bool, Status) that Qt's headers refuse to follow.
#include "Platform/X11/XServerLoss.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace ferlune {

namespace {

bool hasExtension(Display* display, const char* name) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(display, name, &opcode, &event, &error) != False;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Whether a Unix socket at `path` takes a connection; a connection to a local socket never waits.
bool socketAnswers(const std::string& path) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

bool serviceRegistered(const QDBusConnection& bus, const char* name) {
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    const auto registered = bus.interface()->isServiceRegistered(QString::fromLatin1(name));
    return registered.isValid() && registered.value();
}

void probeX11(SessionFacts& facts) {
    if (facts.x11Display.empty()) {
        return;
    }
    const XServerLoss::DisplayPtr display = XServerLoss::open();
    if (!display) {
        return;
    }
    facts.x11Reached = true;
    facts.xtest = hasExtension(display.get(), "XTEST");
    facts.xfixes = hasExtension(display.get(), "XFIXES");
    if (hasExtension(display.get(), "XInputExtension")) {
        int major = 2;
        int minor = 0;
        facts.xinput2 = XIQueryVersion(display.get(), &major, &minor) == Success && major >= 2;
    }
}

} // namespace

SessionFacts detectSessionFacts() {
    SessionFacts facts{
        .sessionType = environment("XDG_SESSION_TYPE"),
        .currentDesktop = environment("XDG_CURRENT_DESKTOP"),
        .waylandDisplay = environment("WAYLAND_DISPLAY"),
        .x11Display = environment("DISPLAY"),
    };
    probeX11(facts);
    facts.swayIpc = socketAnswers(environment("SWAYSOCK"));
    const QDBusConnection session = QDBusConnection::sessionBus();
    facts.kwinScripting = serviceRegistered(session, "org.kde.KWin");
    facts.mutterRemoteDesktop = serviceRegistered(session, "org.gnome.Mutter.RemoteDesktop");
    facts.uinputWritable = ::access("/dev/uinput", W_OK) == 0;
    return facts;
}

PlatformCapabilities detectLinuxCapabilities(const KeyboardBacklight& keyboardBacklight) {
    return detectLinuxCapabilities(keyboardBacklight, detectSessionFacts());
}

PlatformCapabilities detectLinuxCapabilities(const KeyboardBacklight& keyboardBacklight, SessionFacts facts) {
    PlatformCapabilities found;
    found.keyboardBacklight = keyboardBacklight.isUsable();
    found.facts = std::move(facts);
    found.backends = SessionBackends::choose(found.facts);
    if (found.backends.session == SessionKind::x11) {
        found.xtest = found.facts.xtest;
        found.xfixes = found.facts.xfixes;
        found.xinput2 = found.facts.xinput2;
    }
    found.logind = serviceRegistered(QDBusConnection::systemBus(), "org.freedesktop.login1");
    return found;
}

} // namespace ferlune
