#pragma once

#include "Platform/Pointer/EventTap.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <optional>
#include <set>

namespace ferlune {

class EventMarker;
class XConnection;

// The event tap on X11. XInput 2 raw events show every device's motion, scrolling and clicks (they cannot be
// withheld). While click control is on, a passive grab of the left button on the root window in synchronous mode
// brings each left press to us first, with the pointer frozen: passing replays it to its window at once;
// withholding leaves the pointer frozen, so that the server keeps the press and everything after it queued, in
// order, until the press is replayed (the window then gets the press, the movement and the release as they
// happened) or dropped. Raw events still arrive while the pointer is frozen: a drag begun meanwhile is seen at
// once (the devices' own raw events are not frozen with their master). When another client holds that grab, clicks pass
// unheld: the client only hears of them.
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
    void discard() override;
    std::vector<std::string> limits() const override;

private:
    void onEvent(XEvent& event);
    // A device's own raw event, not its master's copy of it.
    static bool fromSlave(const XIRawEvent& raw);
    void onRawMotion(const XIRawEvent& raw);
    void onRawButton(const XIRawEvent& raw, bool press);
    void onGrabbedButton(const XIDeviceEvent& device, bool press);
    bool marked(int sourceID, bool press);
    // Lets the withheld press and whatever the server queued behind it go on to their windows.
    void replayFrozen();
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
    // Time of the withheld press the server keeps frozen, unanswered.
    std::optional<Time> frozenPress_;
    // Raw movement since the withheld press, and whether it went far enough to make a drag.
    double frozenMoveX_ = 0;
    double frozenMoveY_ = 0;
    bool frozenDrag_ = false;
    // The withheld press's release was heard; the server keeps it queued behind the press.
    bool releaseQueued_ = false;
    // Further presses the server queued behind the withheld one: they and their releases reach us through the grab
    // once it thaws (or their windows directly, when click control is off by then).
    int pressesQueued_ = 0;
    // A dropped press keeps the grab until its button comes up; the grab's release then is ours. Set when that
    // release was already heard while frozen.
    bool grabActive_ = false;
    bool grabReleaseHeard_ = false;
    // Time of the last raw left press the client already heard of, so a grab of the same press is not a second
    // click.
    Time lastRawPress_ = 0;
    bool leftDown_ = false;
    bool rightDown_ = false;
    bool otherDown_ = false;
};

} // namespace ferlune
