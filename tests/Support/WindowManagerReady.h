#pragma once

// Include after gtest and Qt: Xlib's None, Bool and Status macros break their headers.

#include "Processes.h"
#include "XProperty.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace ferlune {

// The windows a property of the root window lists (_NET_CLIENT_LIST); empty when it has none.
inline std::vector<Window> rootWindowList(Display* display, Atom property) {
    return propertyItems(display, DefaultRootWindow(display), property, XA_WINDOW, 4096);
}

// A window manager publishes itself (_NET_SUPPORTING_WM_CHECK) before it has finished starting, and a window mapped
// meanwhile can be lost to it for good: openbox then neither frames nor lists it. True once the manager has listed a
// probe window (mapped again until it does) and let it go again, after which the windows mapped are its clients.
inline bool windowManagerTakesClients(Display* display, int attempts = 10) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom clients = XInternAtom(display, "_NET_CLIENT_LIST", False);
    if (!eventually([&] { return !rootWindowList(display, check).empty(); }, 10.0)) {
        return false;
    }
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    const auto listed = [&] {
        const auto ids = rootWindowList(display, clients);
        return std::find(ids.begin(), ids.end(), probe) != ids.end();
    };
    bool taken = false;
    for (int attempt = 0; attempt < attempts && !taken; ++attempt) {
        XUnmapWindow(display, probe);
        XMapWindow(display, probe);
        XSync(display, False);
        taken = eventually(listed, 1.0);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    return taken && eventually([&] { return !listed(); });
}

} // namespace ferlune
