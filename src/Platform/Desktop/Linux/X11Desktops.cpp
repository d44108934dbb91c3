#include "X11Desktops.h"

#include "Platform/X11/XConnection.h"

#include <X11/Xatom.h>

namespace ferlune {

X11Desktops::X11Desktops(XConnection& x)
    : x_(x), count_(XInternAtom(x.display(), "_NET_NUMBER_OF_DESKTOPS", False)),
      current_(XInternAtom(x.display(), "_NET_CURRENT_DESKTOP", False)) {}

bool X11Desktops::step(bool next) {
    const auto now = current();
    if (!now) {
        return false;
    }
    return switchTo(*now + (next ? 1 : -1));
}

std::optional<int> X11Desktops::current() {
    const auto value = x_.cardinalProperty(x_.root(), current_, XA_CARDINAL);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

int X11Desktops::count() {
    const auto value = x_.cardinalProperty(x_.root(), count_, XA_CARDINAL);
    return value ? static_cast<int>(*value) : 0;
}

bool X11Desktops::switchTo(int index) {
    if (index < 0 || index >= count()) {
        return false;
    }
    Display* display = x_.display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = x_.root();
    event.xclient.message_type = current_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = index;
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, x_.root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &event) == 0) {
        return false;
    }
    XFlush(display);
    return true;
}

} // namespace ferlune
