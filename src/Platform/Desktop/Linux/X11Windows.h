#pragma once

#include "Platform/Desktop/Windows.h"

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ferlune {

class XConnection;

// The window manager's windows and the screens (EWMH and RandR). It reads and asks on a connection of its own,
// which nothing else reads, so that a move can wait for the window manager's answer.
class X11Windows final : public Windows {
public:
    // How long a move waits for the window to be reconfigured.
    static constexpr double configureWait = 0.25;

    // None when there is no X server.
    static std::unique_ptr<X11Windows> create();
    ~X11Windows() override;

    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    std::vector<Id> list() override;
    std::optional<Id> active() override;
    std::optional<std::int64_t> ownerPid(Id window) override;
    bool isNormal(Id window) override;
    std::optional<int> desktop(Id window) override;
    std::optional<Rect> frame(Id window) override;
    State state(Id window) override;
    bool moveResize(Id window, Rect frame) override;
    bool maximize(Id window) override;
    bool activate(Id window) override;
    bool iconify(Id window) override;
    std::optional<bool> showingDesktop() override;
    bool setShowingDesktop(bool showing) override;
    std::vector<Screen> screens() override;

private:
    struct Atoms;
    struct Extents {
        long left = 0;
        long right = 0;
        long top = 0;
        long bottom = 0;
    };

    explicit X11Windows(std::unique_ptr<XConnection> x);
    Extents extents(Window window);
    // A client message about `window` to the window manager.
    bool sendToRoot(Window window, Atom type, long l0, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0);
    // Waits up to configureWait for a ConfigureNotify of `window` (with the client `size`, when given), whose
    // structure events must be selected.
    void waitForConfigure(Window window, std::optional<std::pair<long, long>> size);
    void dropEvents(Window window);
    // Narrows each screen's usable area to the window manager's work area.
    void clampByWorkArea(std::vector<Screen>& screens);

    std::unique_ptr<XConnection> x_;
    std::unique_ptr<Atoms> atoms_;
};

} // namespace ferlune
