#include "LinuxCapabilities.h"

#include "Platform/Lights/KeyboardBacklight.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>

// After Qt: Xlib defines macros (Bool, Status) that Qt's headers refuse to follow.
#include "Platform/X11/XServerLoss.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace ferlune {

namespace {

bool hasExtension(Display* display, const char* name) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(display, name, &opcode, &event, &error) != False;
}

// X clients under a Wayland compositor reach only XWayland, which sees none of the other clients' input.
bool isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type != nullptr && std::string_view(type) == "wayland") {
        return true;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && *wayland != '\0';
}

} // namespace

PlatformCapabilities detectLinuxCapabilities(const KeyboardBacklight& keyboardBacklight) {
    PlatformCapabilities found;
    found.keyboardBacklight = keyboardBacklight.isUsable();

    if (!isWaylandSession()) {
        const XServerLoss::DisplayPtr display = XServerLoss::open();
        if (display) {
            found.x11Session = true;
            found.xtest = hasExtension(display.get(), "XTEST");
            found.xfixes = hasExtension(display.get(), "XFIXES");
            if (hasExtension(display.get(), "XInputExtension")) {
                int major = 2;
                int minor = 0;
                found.xinput2 = XIQueryVersion(display.get(), &major, &minor) == Success && major >= 2;
            }
        }
    }

    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected() && bus.interface() != nullptr) {
        const auto registered = bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1"));
        found.logind = registered.isValid() && registered.value();
    }
    return found;
}

} // namespace ferlune
