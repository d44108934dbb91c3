#pragma once

#include "Platform/Desktop/FrontApplication.h"

#include <X11/Xlib.h>

#include <functional>
#include <memory>

namespace ferlune {

class KnownWindows;
class XConnection;

// The application of the active window: the window manager's _NET_ACTIVE_WINDOW and what is known of that window
// (its _NET_WM_PID and the desktop entry it matches). Changes are noticed through property changes on the root
// window, read by the main thread's event loop on a connection of its own; a focus change reads the active window
// and nothing else.
class X11FrontApplication final : public FrontApplication {
public:
    // None when there is no X server.
    static std::unique_ptr<X11FrontApplication> create(KnownWindows& windows);
    ~X11FrontApplication() override;

    X11FrontApplication(const X11FrontApplication&) = delete;
    X11FrontApplication& operator=(const X11FrontApplication&) = delete;

    std::optional<RunningApp> current() override;
    // Tells the active window's application again if the desktop entries read since name it differently. Main
    // thread; the composition root calls it when the shared index has been read.
    void entriesChanged();

    // Called on the main thread when the window manager's list of windows changes, so that a copy of the running
    // applications can follow them without looking every few seconds. A focus change alone does not call it.
    std::function<void()> onWindowsChanged;

private:
    X11FrontApplication(KnownWindows& windows, std::unique_ptr<XConnection> x);
    void activeWindowChanged();

    std::unique_ptr<XConnection> x_;
    KnownWindows& windows_;
    int handler_ = 0;
    Atom activeWindow_ = 0;
    Atom clientList_ = 0;
    // What was last reported, so that focus moving between windows of one application is no change.
    std::optional<RunningApp> reportedApp_;
    bool reported_ = false;
};

} // namespace ferlune
