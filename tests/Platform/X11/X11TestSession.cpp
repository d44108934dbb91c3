#include "X11TestSession.h"

#include "Platform/X11/XConnection.h"

#include <poll.h>

#include <algorithm>

namespace ferlune {

X11TestSession::X11TestSession() : display_(XOpenDisplay(nullptr)) {}

X11TestSession::~X11TestSession() {
    if (display_ != nullptr) {
        for (Window w : windows_) {
            XDestroyWindow(display_, w);
        }
        XCloseDisplay(display_);
    }
}

Window X11TestSession::createWindow(int x, int y, int width, int height, long eventMask) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = eventMask | StructureNotifyMask;
    Window window = XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWOverrideRedirect | CWEventMask, &attributes);
    windows_.push_back(window);
    XMapRaised(display_, window);
    waitFor(nullptr, [&] {
        return std::any_of(events.begin(), events.end(),
                           [&](const XEvent& e) { return e.type == MapNotify && e.xmap.window == window; });
    });
    return window;
}

void X11TestSession::focus(Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
}

void X11TestSession::drain() {
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        events.push_back(event);
    }
}

bool X11TestSession::waitFor(XConnection* x, const std::function<bool()>& done, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        if (x != nullptr) {
            XSync(x->display(), False);
            x->dispatchPending();
        }
        drain();
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {-1, POLLIN, 0}};
        if (x != nullptr) {
            fds[1].fd = ConnectionNumber(x->display());
        }
        poll(fds, 2, 10);
    }
}

int X11TestSession::countOf(int type) const {
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [type](const XEvent& e) { return e.type == type; }));
}

} // namespace ferlune
