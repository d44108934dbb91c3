#pragma once

#include "Platform/Desktop/Desktops.h"

#include <X11/Xlib.h>

#include <optional>

namespace ferlune {

class Clock;
class XConnection;

// The window manager's desktops (EWMH): reads _NET_NUMBER_OF_DESKTOPS and _NET_CURRENT_DESKTOP and asks for a
// switch with a _NET_CURRENT_DESKTOP client message. A step stops at the first and the last desktop, as a
// keyboard switch does on most desktops, rather than wrapping around.
//
// The window manager changes _NET_CURRENT_DESKTOP some time after the request. Steps that arrive back to back, as
// a quick slide sends them, step from the desktop last asked for until the property shows it, or until
// `settleSeconds` pass without it (a request the window manager refused).
class X11Desktops final : public Desktops {
public:
    static constexpr double settleSeconds = 0.5;

    X11Desktops(XConnection& x, const Clock& clock);

    bool step(bool next) override;
    std::optional<int> current() override;
    int count() override;
    bool switchTo(int index) override;

private:
    XConnection& x_;
    const Clock& clock_;
    Atom count_;
    Atom current_;
    std::optional<int> asked_;
    double askedAt_ = 0;
};

} // namespace ferlune
