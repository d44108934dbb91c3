#include "X11EventTap.h"

#include "Platform/Pointer/EventMarker.h"
#include "Platform/X11/XConnection.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstring>

namespace ferlune {
namespace {

using Type = PointerEvent::Type;

constexpr int leftButton = 1;
constexpr int rightButton = 3;
// Buttons 4 to 7 are the scroll wheel's steps.
constexpr int firstScrollButton = 4;
constexpr int lastScrollButton = 7;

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
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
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
    // A press the server has already frozen under the grab, still unread by us, would keep the pointer frozen
    // once our handler is gone: let it go on to its window. The server ignores this when nothing is frozen.
    allow(XIReplayDevice, CurrentTime);
    if (grabActive_) {
        XIUngrabDevice(x_.display(), pointerID_, CurrentTime);
        grabActive_ = false;
    }
    // Its button comes up without us now; posting only the press later would leave the button down.
    pressAwaitingRelease_ = false;
    unheldPressDown_ = false;
    pressedAt_.reset();
    releasedAt_.reset();
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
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
    }
    clickControl_ = on;
    XFlush(display);
}

void X11EventTap::post(const PointerEvent& event) {
    if (!event.isLeftButton()) {
        return;
    }
    const bool press = event.type == Type::leftMouseDown;
    if (press && grabActive_) {
        // The user still holds the button under our grab from the withheld press. The server counts the button
        // as down already, so a press posted now would be dropped and the window would get the release alone:
        // the whole click is posted when the button comes up.
        pressAwaitingRelease_ = true;
        return;
    }
    const std::optional<Point> here = x_.queryPointer().position;
    if (!press && pressAwaitingRelease_) {
        pressAwaitingRelease_ = false;
        postButton(true);
    }
    postButton(press);
    // Back where the user has the pointer now.
    if (!press && here && (pressedAt_ || releasedAt_)) {
        moveTo({static_cast<int>(here->x), static_cast<int>(here->y)});
    }
    if (!press) {
        pressedAt_.reset();
        releasedAt_.reset();
    }
}

void X11EventTap::moveTo(const std::pair<int, int>& at) {
    // A warp, not an XTest movement: the raw movement of the latter would reach the arbiter as the user's own.
    XWarpPointer(x_.display(), None, x_.root(), 0, 0, 0, 0, at.first, at.second);
}

void X11EventTap::postButton(bool press) {
    Display* display = x_.display();
    if (const auto& at = press ? pressedAt_ : releasedAt_) {
        moveTo(*at);
    }
    marker_.notePosted(press ? EventMarker::Kind::buttonDown : EventMarker::Kind::buttonUp, leftButton);
    XTestFakeButtonEvent(display, leftButton, press ? True : False, CurrentTime);
    XFlush(display);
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
        "while a click is held the pointer does not freeze; the click is re-posted where it happened, the pointer "
        "going there and back",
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

void X11EventTap::onRawMotion(const XIRawEvent& raw) {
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
    if (moved) {
        event.type = leftDown_    ? Type::leftMouseDragged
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
        grabActive_ = false;
        releasedAt_ = std::pair{static_cast<int>(device.root_x), static_cast<int>(device.root_y)};
        PointerEvent event{Type::leftMouseUp, {device.root_x, device.root_y}, 0, 0, marked(device.sourceid, false)};
        if (client_->handle(event)) {
            // Its press reached the window meanwhile, so the window waits for this release.
            post(event);
        }
        return;
    }
    if (device.time == lastRawPress_) {
        // Click control went off while the server was already grabbing this press; the client heard of it.
        allow(XIReplayDevice, device.time);
        return;
    }
    PointerEvent event{Type::leftMouseDown, {device.root_x, device.root_y}, 0, 0, marked(device.sourceid, true)};
    if (client_->handle(event)) {
        allow(XIReplayDevice, device.time);
    } else {
        grabActive_ = true;
        pressedAt_ = std::pair{static_cast<int>(device.root_x), static_cast<int>(device.root_y)};
        releasedAt_.reset();
        allow(XIAsyncDevice, device.time);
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
