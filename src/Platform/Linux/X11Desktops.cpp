#include "X11Desktops.h"

#include "XConnection.h"

#include <X11/Xatom.h>

#include <optional>

namespace ferlune {

namespace {

std::optional<long> rootCardinal(Display* display, Window root, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) != Success) {
        return std::nullopt;
    }
    std::optional<long> value;
    if (data != nullptr && type == XA_CARDINAL && format == 32 && count == 1) {
        value = *reinterpret_cast<long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return value;
}

} // namespace

X11Desktops::X11Desktops(XConnection& x)
    : x_(x), count_(XInternAtom(x.display(), "_NET_NUMBER_OF_DESKTOPS", False)),
      current_(XInternAtom(x.display(), "_NET_CURRENT_DESKTOP", False)) {}

bool X11Desktops::step(bool next) {
    Display* display = x_.display();
    const auto count = rootCardinal(display, x_.root(), count_);
    const auto current = rootCardinal(display, x_.root(), current_);
    if (!count || !current) {
        return false;
    }
    const long target = *current + (next ? 1 : -1);
    if (target < 0 || target >= *count) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = x_.root();
    event.xclient.message_type = current_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = target;
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, x_.root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &event) == 0) {
        return false;
    }
    XFlush(display);
    return true;
}

} // namespace ferlune
