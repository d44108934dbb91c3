#pragma once

#include "Platform/Desktop/Desktops.h"

#include <X11/Xlib.h>

namespace ferlune {

class XConnection;

// The window manager's desktops (EWMH): reads _NET_NUMBER_OF_DESKTOPS and _NET_CURRENT_DESKTOP and asks for a
// switch with a _NET_CURRENT_DESKTOP client message. A step stops at the first and the last desktop, as a
// keyboard switch does on most desktops, rather than wrapping around.
class X11Desktops final : public Desktops {
public:
    explicit X11Desktops(XConnection& x);

    bool step(bool next) override;
    std::optional<int> current() override;
    int count() override;
    bool switchTo(int index) override;

private:
    XConnection& x_;
    Atom count_;
    Atom current_;
};

} // namespace ferlune
