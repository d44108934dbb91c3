#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace ferlune {

class XConnection;

// The test's own client of the X server: it plays the user (XTest input) and owns plain Xlib windows that
// record what reaches them. Waiting polls both connections with a deadline, never a fixed sleep.
class X11TestSession {
public:
    X11TestSession();
    ~X11TestSession();

    Display* display() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }

    // An unmanaged window at the given place, mapped and viewable when this returns.
    Window createWindow(int x, int y, int width, int height, long eventMask);
    void focus(Window window);

    // Keeps reading both connections (the backend's `x` may be null) until `done` or `seconds` pass.
    bool waitFor(XConnection* x, const std::function<bool()>& done, double seconds = 3.0);
    // Events the test's windows received so far.
    std::vector<XEvent> events;
    int countOf(int type) const;

private:
    void drain();

    Display* display_ = nullptr;
    std::vector<Window> windows_;
};

} // namespace ferlune
