#include "X11FrontApplication.h"

#include "KnownWindows.h"
#include "Platform/X11/XConnection.h"

#include <X11/Xatom.h>

namespace ferlune {

X11FrontApplication::X11FrontApplication(KnownWindows& windows, std::unique_ptr<XConnection> x)
    : x_(std::move(x)), windows_(windows) {}

std::unique_ptr<X11FrontApplication> X11FrontApplication::create(KnownWindows& windows) {
    auto x = XConnection::open();
    if (!x) {
        return nullptr;
    }
    std::unique_ptr<X11FrontApplication> front(new X11FrontApplication(windows, std::move(x)));
    Display* display = front->x_->display();
    front->activeWindow_ = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    front->clientList_ = XInternAtom(display, "_NET_CLIENT_LIST", False);
    XSelectInput(display, front->x_->root(), PropertyChangeMask);
    XFlush(display);
    X11FrontApplication* self = front.get();
    front->handler_ = front->x_->addHandler([self](XEvent& event) {
        if (event.type != PropertyNotify) {
            return;
        }
        const Atom atom = event.xproperty.atom;
        if (atom == self->activeWindow_) {
            self->activeWindowChanged();
        }
        if (atom == self->clientList_ && self->onWindowsChanged) {
            self->onWindowsChanged();
        }
    });
    front->x_->watch();
    return front;
}

X11FrontApplication::~X11FrontApplication() {
    x_->removeHandler(handler_);
}

void X11FrontApplication::activeWindowChanged() {
    auto app = current();
    if (reported_ && app == reportedApp_) {
        return;
    }
    reported_ = true;
    reportedApp_ = app;
    notifyChange(app);
}

void X11FrontApplication::entriesChanged() {
    if (reported_) {
        activeWindowChanged();
    }
}

std::optional<RunningApp> X11FrontApplication::current() {
    const auto window = x_->cardinalProperty(x_->root(), activeWindow_, XA_WINDOW);
    if (!window || *window == 0) {
        return std::nullopt;
    }
    const auto* known = windows_.find(static_cast<Window>(*window));
    if (known == nullptr || !known->pid) {
        // A window that does not say whose it is (a remote client, some old toolkits) has no application.
        return std::nullopt;
    }
    return known->app;
}

} // namespace ferlune
