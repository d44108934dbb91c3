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
        // The window sits in a frame of the manager's.
        bool framed = false;
        // The manager said so in _NET_FRAME_EXTENTS, rather than the frame window telling.
        bool published = false;
    };

    // The size a move asks for, and the sizes the window may take for it instead.
    struct SizeRule {
        std::pair<long, long> asked;
        long widthStep = 0;
        long heightStep = 0;
        long minWidth = 0;
        long minHeight = 0;
        long maxWidth = 0;
        long maxHeight = 0;

        // Whether a window now this size took the size asked: within one of its size steps, or held at its
        // smallest or largest size.
        bool takes(long width, long height) const;
    };

    // Frames deeper than this below the root are not looked through.
    static constexpr int maxFrameDepth = 8;

    explicit X11Windows(std::unique_ptr<XConnection> x);
    // The decorations around `window`: the manager's _NET_FRAME_EXTENTS, else the frame window it sits in.
    Extents extents(Window window);
    // The root's child that holds `window` (its frame), or `window` itself when it is one.
    Window topLevel(Window window);
    SizeRule sizeRule(Window window, std::pair<long, long> asked);
    // Whether a frame that `landed` is where `asked` wanted it, give or take the window's size steps.
    bool lands(Window window, Rect landed, Rect asked);
    // A client message about `window` to the window manager.
    bool sendToRoot(Window window, Atom type, long l0, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0);
    // Waits up to configureWait for a ConfigureNotify of `window` (of a client size that `size` takes, when
    // given), whose structure events must be selected.
    void waitForConfigure(Window window, std::optional<SizeRule> size);
    void dropEvents(Window window);
    // The windows whose struts keep room on the screens.
    std::vector<Window> strutCandidates();
    // Narrows each screen's usable area to the window manager's work area.
    void clampByWorkArea(std::vector<Screen>& screens);

    std::unique_ptr<XConnection> x_;
    std::unique_ptr<Atoms> atoms_;
};

} // namespace ferlune
