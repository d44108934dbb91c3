#include "X11EventTap.h"

#include "Platform/Pointer/EventMarker.h"
#include "Platform/X11/XConnection.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace ferlune {
namespace {

using Type = PointerEvent::Type;

constexpr int leftButton = 1;
constexpr int rightButton = 3;
// Buttons 4 to 7 are the scroll wheel's steps.
constexpr int firstScrollButton = 4;
constexpr int lastScrollButton = 7;
// Raw movement with the button down beyond this (in device units, on either axis) makes a held press a drag.
constexpr double dragThreshold = 4;

XIGrabModifiers anyModifier() {
    XIGrabModifiers modifiers{};
    modifiers.modifiers = XIAnyModifier;
    return modifiers;
}

} // namespace

X11EventTap::X11EventTap(XConnection& x, EventMarker& marker) : x_(x), marker_(marker) {}

X11EventTap::~X11EventTap() {
    uninstall();
}

bool X11EventTap::install(EventTapClient& client) {
    if (client_ != nullptr) {
        return true;
    }
    auto opcode = x_.xinputOpcode();
    if (!opcode || !x_.hasXTest()) {
        return false;
    }
    Display* display = x_.display();
    xinputOpcode_ = *opcode;
    // Without a client pointer set for us, the server's answer is 0; the first master pointer stands in.
    pointerID_ = 0;
    XIGetClientPointer(display, None, &pointerID_);
    xtestDevices_.clear();
    int count = 0;
    if (XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count)) {
        for (int i = 0; i < count; ++i) {
            // The server's own XTest slaves are named after their master, "... XTEST pointer" / "keyboard".
            if (devices[i].use == XISlavePointer && std::strstr(devices[i].name, "XTEST") != nullptr) {
                xtestDevices_.insert(devices[i].deviceid);
            }
            if (pointerID_ == 0 && devices[i].use == XIMasterPointer) {
                pointerID_ = devices[i].deviceid;
            }
        }
        XIFreeDeviceInfo(devices);
    }
    if (pointerID_ == 0) {
        return false;
    }
    // Raw events of the devices themselves: the master's come only once it thaws, while a withheld press keeps it
    // frozen; the devices' own come at once (each event then arrives twice: the master's copy is skipped).
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllDevices, sizeof bits, bits};
    if (XISelectEvents(display, x_.root(), &mask, 1) != Success) {
        return false;
    }
    XFlush(display);
    client_ = &client;
    handler_ = x_.addHandler([this](XEvent& event) { onEvent(event); });
    return true;
}

void X11EventTap::uninstall() {
    if (client_ == nullptr) {
        return;
    }
    setClickControl(false);
    // A press the server has frozen under the grab, withheld or still unread by us, would keep the pointer frozen
    // once our handler is gone: let it go on to its window. The server ignores this when nothing is frozen.
    replayFrozen();
    allow(XIReplayDevice, CurrentTime);
    if (grabActive_) {
        XIUngrabDevice(x_.display(), pointerID_, CurrentTime);
        grabActive_ = false;
    }
    unheldPressDown_ = false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllDevices, sizeof bits, bits};
    XISelectEvents(x_.display(), x_.root(), &mask, 1);
    XFlush(x_.display());
    x_.removeHandler(handler_);
    client_ = nullptr;
}

void X11EventTap::setClickControl(bool on) {
    if (client_ == nullptr || on == clickControl_) {
        return;
    }
    Display* display = x_.display();
    XIGrabModifiers modifiers = anyModifier();
    if (on) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_ButtonPress);
        XISetMask(bits, XI_ButtonRelease);
        XIEventMask mask{pointerID_, sizeof bits, bits};
        // Synchronous: the server freezes the pointer at the press until we replay or consume it.
        int failed = XIGrabButton(display, pointerID_, leftButton, x_.root(), None, XIGrabModeSync, XIGrabModeAsync,
                                  False, &mask, 1, &modifiers);
        if (failed != 0) {
            // Another client holds this grab: clicks pass unheld, as without a tap, and the client only hears of
            // them. Tried again the next time click control is asked for.
            if (!grabRefused_) {
                std::fprintf(stderr, "ferlune: another program holds the left mouse button; clicks pass unheld "
                                     "while it does\n");
            }
            grabRefused_ = true;
            XFlush(display);
            return;
        }
        grabRefused_ = false;
        // A press the server handled just before the grab is not grabbed, and its raw event may still be on its
        // way to us: learn it from the button state now, so that it and its release are heard of as they pass.
        unheldPressDown_ = leftButtonDown();
    } else {
        XIUngrabButton(display, pointerID_, leftButton, x_.root(), 1, &modifiers);
        // Nothing may stay frozen once no click is to be withheld.
        replayFrozen();
    }
    clickControl_ = on;
    XFlush(display);
}

void X11EventTap::post(const PointerEvent& event) {
    // The server still has the click itself: replaying the press delivers the release queued behind it, or the
    // release comes when the user lets go. A release posted through XTest would be one too many.
    if (event.type == Type::leftMouseDown) {
        replayFrozen();
    }
}

void X11EventTap::discard() {
    if (!frozenPress_) {
        return;
    }
    // Thawed without replay, the press stays ours, and so does the grab until the button comes up.
    allow(XIAsyncDevice, *frozenPress_);
    frozenPress_.reset();
    grabActive_ = true;
    grabReleaseHeard_ = releaseQueued_;
    releaseQueued_ = false;
}

void X11EventTap::replayFrozen() {
    if (!frozenPress_) {
        return;
    }
    allow(XIReplayDevice, *frozenPress_);
    frozenPress_.reset();
    releaseQueued_ = false;
}

bool X11EventTap::leftButtonDown() const {
    Window root = None;
    Window child = None;
    double rootX = 0;
    double rootY = 0;
    double winX = 0;
    double winY = 0;
    XIButtonState buttons{};
    XIModifierState modifiers{};
    XIGroupState group{};
    if (!XIQueryPointer(x_.display(), pointerID_, x_.root(), &root, &child, &rootX, &rootY, &winX, &winY, &buttons,
                        &modifiers, &group)) {
        return false;
    }
    const bool down = buttons.mask_len > 0 && XIMaskIsSet(buttons.mask, leftButton);
    XFree(buttons.mask);
    return down;
}

std::vector<std::string> X11EventTap::limits() const {
    std::vector<std::string> found{
        "scrolling cannot be swallowed while the pointer is held: X11 offers no way short of grabbing the device",
        "under Wayland there is no event tap"};
    if (grabRefused_) {
        found.insert(found.begin(), "another program holds the left mouse button: clicks pass unheld");
    }
    return found;
}

void X11EventTap::onEvent(XEvent& event) {
    if (client_ == nullptr || event.xcookie.type != GenericEvent || event.xcookie.extension != xinputOpcode_ ||
        event.xcookie.data == nullptr) {
        return;
    }
    switch (event.xcookie.evtype) {
    case XI_RawMotion:
        onRawMotion(*static_cast<XIRawEvent*>(event.xcookie.data));
        break;
    case XI_RawButtonPress:
    case XI_RawButtonRelease:
        onRawButton(*static_cast<XIRawEvent*>(event.xcookie.data), event.xcookie.evtype == XI_RawButtonPress);
        break;
    case XI_ButtonPress:
    case XI_ButtonRelease:
        onGrabbedButton(*static_cast<XIDeviceEvent*>(event.xcookie.data), event.xcookie.evtype == XI_ButtonPress);
        break;
    default:
        break;
    }
}

bool X11EventTap::fromSlave(const XIRawEvent& raw) {
    return raw.deviceid == raw.sourceid;
}

void X11EventTap::onRawMotion(const XIRawEvent& raw) {
    if (!fromSlave(raw)) {
        return;
    }
    double dx = 0;
    double dy = 0;
    bool moved = false;
    bool scrolled = false;
    const double* value = raw.valuators.values;
    for (int axis = 0; axis < raw.valuators.mask_len * 8; ++axis) {
        if (!XIMaskIsSet(raw.valuators.mask, axis)) {
            continue;
        }
        // Axes 0 and 1 are x and y; the further ones are scroll axes of smooth-scrolling devices.
        if (axis == 0) {
            dx = *value;
            moved = true;
        } else if (axis == 1) {
            dy = *value;
            moved = true;
        } else {
            scrolled = true;
        }
        ++value;
    }
    PointerEvent event;
    if (moved && frozenPress_ && !frozenDrag_) {
        // A hand resting on the button jitters: only a real drag lets the withheld press go.
        frozenMoveX_ += dx;
        frozenMoveY_ += dy;
        frozenDrag_ = std::abs(frozenMoveX_) > dragThreshold || std::abs(frozenMoveY_) > dragThreshold;
    }
    const bool dragging = leftDown_ && (!frozenPress_ || frozenDrag_);
    if (moved) {
        event.type = dragging     ? Type::leftMouseDragged
                     : rightDown_ ? Type::rightMouseDragged
                     : otherDown_ ? Type::otherMouseDragged
                                  : Type::mouseMoved;
        event.deltaX = dx;
        event.deltaY = dy;
    } else if (scrolled) {
        event.type = Type::scrollWheel;
    } else {
        return;
    }
    client_->handle(event);
}

void X11EventTap::onRawButton(const XIRawEvent& raw, bool press) {
    if (!fromSlave(raw)) {
        return;
    }
    int button = raw.detail;
    if (button >= firstScrollButton && button <= lastScrollButton) {
        if (press) {
            client_->handle(PointerEvent{Type::scrollWheel, {}, 0, 0, false});
        }
        return;
    }
    if (button == rightButton) {
        rightDown_ = press;
        return;
    }
    if (button != leftButton) {
        otherDown_ = press;
        return;
    }
    if (frozenPress_) {
        // Behind the withheld press the server queues everything; only that press's own release is heard now.
        if (press) {
            ++pressesQueued_;
            return;
        }
        if (pressesQueued_ > 0 || releaseQueued_) {
            return;
        }
        leftDown_ = false;
        releaseQueued_ = true;
        client_->handle(PointerEvent{Type::leftMouseUp, {}, 0, 0, false});
        return;
    }
    leftDown_ = press;
    if (!press) {
        // Whatever press the grab brought of it came before this: a grabbed press from now on is a new one, even
        // within the same millisecond.
        lastRawPress_ = 0;
    }
    // With click control on, the press reaches us through the grab (unless it came before the grab); while a
    // withheld press holds the grab, so does its release.
    if ((press && clickControl_ && !unheldPressDown_) || (!press && grabActive_)) {
        return;
    }
    if (press) {
        lastRawPress_ = raw.time;
    } else {
        unheldPressDown_ = false;
    }
    PointerEvent event{press ? Type::leftMouseDown : Type::leftMouseUp, {}, 0, 0, marked(raw.sourceid, press)};
    event.passesAnyway = true;
    // Only heard of: it reaches its window whatever the answer. The client asks to withhold only while click
    // control is on.
    client_->handle(event);
}

void X11EventTap::onGrabbedButton(const XIDeviceEvent& device, bool press) {
    if (device.detail != leftButton) {
        return;
    }
    // While our grab holds the button, its raw events do not reach us: the button's state follows the grab's
    // own events, or the first movement after a held click would count as a drag.
    leftDown_ = press;
    if (!press) {
        // The release of a dropped press: the grab ends with it, and no window saw its press.
        grabActive_ = false;
        if (!std::exchange(grabReleaseHeard_, false)) {
            client_->handle(PointerEvent{Type::leftMouseUp, {device.root_x, device.root_y}, 0, 0, false});
        }
        return;
    }
    if (device.time == lastRawPress_) {
        // Click control went off while the server was already grabbing this press; the client heard of it.
        allow(XIReplayDevice, device.time);
        return;
    }
    // Frozen until the client answers, and for as long as it withholds the press.
    frozenPress_ = device.time;
    frozenMoveX_ = 0;
    frozenMoveY_ = 0;
    frozenDrag_ = false;
    releaseQueued_ = false;
    pressesQueued_ = 0;
    PointerEvent event{Type::leftMouseDown, {device.root_x, device.root_y}, 0, 0, marked(device.sourceid, true)};
    if (client_->handle(event)) {
        replayFrozen();
    }
}

bool X11EventTap::marked(int sourceID, bool press) {
    return xtestDevices_.contains(sourceID) &&
           marker_.consume(press ? EventMarker::Kind::buttonDown : EventMarker::Kind::buttonUp, leftButton);
}

void X11EventTap::allow(int mode, Time time) {
    XIAllowEvents(x_.display(), pointerID_, mode, time);
    XFlush(x_.display());
}

} // namespace ferlune
