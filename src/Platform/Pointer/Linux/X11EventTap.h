#pragma once

#include "Platform/Pointer/EventTap.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <optional>
#include <set>
#include <utility>

namespace ferlune {

class EventMarker;
class XConnection;

// The event tap on X11. XInput 2 raw events show every device's motion, scrolling and clicks (they cannot be
// withheld). While click control is on, a passive grab of the left button on the root window in synchronous mode
// brings each left press to us first: passing replays it to its window, withholding consumes it and its release.
// Held clicks are re-posted through XTest and recognised by the event marker on their way back. When another
// client holds that grab, clicks pass unheld: the client only hears of them.
class X11EventTap final : public EventTap {
public:
    X11EventTap(XConnection& x, EventMarker& marker);
    ~X11EventTap() override;

    X11EventTap(const X11EventTap&) = delete;
    X11EventTap& operator=(const X11EventTap&) = delete;

    bool install(EventTapClient& client) override;
    void uninstall() override;
    bool isInstalled() const override { return client_ != nullptr; }
    void setClickControl(bool on) override;
    void post(const PointerEvent& event) override;
    std::vector<std::string> limits() const override;

private:
    void onEvent(XEvent& event);
    void onRawMotion(const XIRawEvent& raw);
    void onRawButton(const XIRawEvent& raw, bool press);
    void onGrabbedButton(const XIDeviceEvent& device, bool press);
    bool marked(int sourceID, bool press);
    void postButton(bool press);
    void moveTo(const std::pair<int, int>& at);
    void allow(int mode, Time time);
    // Whether the grabbed pointer's left button is down now, as the server has it.
    bool leftButtonDown() const;

    XConnection& x_;
    EventMarker& marker_;
    EventTapClient* client_ = nullptr;
    int handler_ = 0;
    int xinputOpcode_ = 0;
    // The master pointer whose left button is grabbed.
    int pointerID_ = 0;
    std::set<int> xtestDevices_;
    bool clickControl_ = false;
    // The last grab of the left button was refused: another client holds it.
    bool grabRefused_ = false;
    // The left button was already down when the grab was taken: that press and its release pass unheld, and the
    // client hears of both.
    bool unheldPressDown_ = false;
    // A left press was withheld and the grab it started lasts until the button is released.
    bool grabActive_ = false;
    // A withheld press let through while its button was still down: posted, with its release, when it comes up.
    bool pressAwaitingRelease_ = false;
    // Where the withheld press and its release happened, from the grab's events: a copy goes where its original
    // was, so that a click stays a click and a drag a drag, whatever the pointer did since.
    std::optional<std::pair<int, int>> pressedAt_;
    std::optional<std::pair<int, int>> releasedAt_;
    // Time of the last raw left press the client already heard of, so a grab of the same press is not a second
    // click.
    Time lastRawPress_ = 0;
    bool leftDown_ = false;
    bool rightDown_ = false;
    bool otherDown_ = false;
};

} // namespace ferlune
