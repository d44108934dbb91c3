#include "X11Desktops.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/X11/XConnection.h"

#include <X11/Xatom.h>

namespace ferlune {

X11Desktops::X11Desktops(XConnection& x, const Clock& clock)
    : x_(x), clock_(clock), count_(XInternAtom(x.display(), "_NET_NUMBER_OF_DESKTOPS", False)),
      current_(XInternAtom(x.display(), "_NET_CURRENT_DESKTOP", False)) {}

bool X11Desktops::step(bool next) {
    Display* display = x_.display();
    const auto count = x_.cardinalProperty(x_.root(), count_, XA_CARDINAL);
    const auto current = x_.cardinalProperty(x_.root(), current_, XA_CARDINAL);
    if (!count || !current) {
        return false;
    }
    const double now = clock_.now();
    // Read as signed, as Xlib stores them.
    long from = static_cast<long>(*current);
    if (asked_ && *asked_ != from && now - askedAt_ < settleSeconds) {
        from = *asked_;
    }
    const long target = from + (next ? 1 : -1);
    if (target < 0 || target >= static_cast<long>(*count)) {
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
    asked_ = target;
    askedAt_ = now;
    return true;
}

} // namespace ferlune
