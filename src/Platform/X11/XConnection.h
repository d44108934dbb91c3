#pragma once

#include "Platform/Pointer/Point.h"
#include "Platform/X11/XServerLoss.h"

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace ferlune {

// One connection to the X server, closed with the object. Events are read on the thread that owns it: either
// by watch() from the Qt event loop (never blocking it), or by calling dispatchPending() (tests).
class XConnection {
public:
    using Handler = std::function<void(XEvent&)>;

    // None when there is no X server to talk to.
    static std::unique_ptr<XConnection> open(const char* displayName = nullptr);
    ~XConnection();

    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* display() const { return display_.get(); }
    Window root() const { return DefaultRootWindow(display_.get()); }

    // The XInput extension's major opcode, when the server speaks XInput 2.2 or later.
    std::optional<int> xinputOpcode() const { return xinputOpcode_; }
    bool hasXTest() const { return xtest_; }
    // XFixes 5 or later: pointer barriers and hiding the cursor.
    bool hasXFixes() const { return xfixes_; }
    bool hasRandr() const { return randr_; }

    struct PointerState {
        // Buttons and modifiers held (ShiftMask, Button1Mask ...).
        unsigned int mask = 0;
        // On the root window; none while the pointer is on another screen of the display.
        std::optional<Point> position;
    };
    // XQueryPointer on the root window.
    PointerState queryPointer() const;

    // The first 32-bit value of `window`'s `property` of `type` (Xlib hands it back in a long, sign-extended);
    // none when the property is missing, empty, or of another type or format.
    std::optional<unsigned long> cardinalProperty(Window window, Atom property, Atom type) const;
    // Every 32-bit value of `window`'s `property` of `type` (windows, atoms, cardinals); empty when the property
    // is missing or of another type or format.
    std::vector<unsigned long> listProperty(Window window, Atom property, Atom type) const;
    // An 8-bit text property of `type` (UTF8_STRING, STRING), up to 4 KiB; empty when unset or of another kind.
    std::string stringProperty(Window window, Atom property, Atom type) const;

    // Releases every button and key that the server's XTest devices still hold, through those devices; the user's
    // own devices are left alone. X keeps what a client pressed through XTest when the client dies, so a press of
    // ours that never got its release (a crash, a quit between the two) holds the button or key down for good.
    // Returns how many were released.
    int releaseXTestHolds();

    // Every event read from now on goes to `handler`; generic events come with their data fetched.
    int addHandler(Handler handler);
    void removeHandler(int id);
    // Handles every event the server has sent so far.
    void dispatchPending();
    // Reads events whenever the connection has some, from the calling thread's Qt event loop.
    void watch();

private:
    explicit XConnection(XServerLoss::DisplayPtr display);

    XServerLoss::DisplayPtr display_;
    std::optional<int> xinputOpcode_;
    bool xtest_ = false;
    bool xfixes_ = false;
    bool randr_ = false;
    int nextHandlerId_ = 1;
    std::vector<std::pair<int, std::shared_ptr<Handler>>> handlers_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // The display's request count when the event loop last flushed: no request since, nothing to flush.
    unsigned long flushedRequest_ = 0;
};

} // namespace ferlune
