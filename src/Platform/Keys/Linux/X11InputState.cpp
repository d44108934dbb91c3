#include "X11InputState.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Keys/ModifierFlags.h"
#include "Platform/X11/XConnection.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>

#include <cstring>
#include <limits>

namespace ferlune {

X11InputState::X11InputState(const Clock& clock, std::unique_ptr<XConnection> events,
                             std::unique_ptr<XConnection> queries)
    : clock_(clock), events_(std::move(events)), queries_(std::move(queries)),
      lastKeyDown_(-std::numeric_limits<double>::infinity()) {}

std::unique_ptr<X11InputState> X11InputState::create(const Clock& clock) {
    auto events = XConnection::open();
    auto queries = XConnection::open();
    if (!events || !queries || !events->xinputOpcode()) {
        return nullptr;
    }
    std::unique_ptr<X11InputState> state(new X11InputState(clock, std::move(events), std::move(queries)));
    Display* display = state->events_->display();

    int count = 0;
    if (XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count)) {
        for (int i = 0; i < count; ++i) {
            // The server's own XTest slaves are named after their master, "... XTEST keyboard".
            if (devices[i].use == XISlaveKeyboard && std::strstr(devices[i].name, "XTEST") != nullptr) {
                state->xtestKeyboards_.insert(devices[i].deviceid);
            }
        }
        XIFreeDeviceInfo(devices);
    }

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    if (XISelectEvents(display, state->events_->root(), &mask, 1) != Success) {
        return nullptr;
    }
    // The modifiers and buttons: the events chosen before the first reading, so that no change falls between.
    int xkbOpcode = 0;
    int xkbEvent = -1;
    int xkbError = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (XkbQueryExtension(display, &xkbOpcode, &xkbEvent, &xkbError, &major, &minor) &&
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbModifierStateMask | XkbPointerButtonMask,
                              XkbModifierStateMask | XkbPointerButtonMask)) {
        XkbStateRec now{};
        if (XkbGetState(display, XkbUseCoreKbd, &now) == Success) {
            state->held_.store(now.mods | now.ptr_buttons);
            state->keepsHeld_ = true;
        }
    }
    if (!state->keepsHeld_) {
        xkbEvent = -1;
    }
    XFlush(display);
    const int opcode = *state->events_->xinputOpcode();
    X11InputState* self = state.get();
    state->handler_ = state->events_->addHandler([self, opcode, xkbEvent](XEvent& event) {
        if (event.type == xkbEvent) {
            const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
            if (xkb.any.xkb_type == XkbStateNotify) {
                self->held_.store(xkb.state.mods | xkb.state.ptr_buttons);
            }
            return;
        }
        if (event.xcookie.type != GenericEvent || event.xcookie.extension != opcode ||
            event.xcookie.evtype != XI_RawKeyPress || event.xcookie.data == nullptr) {
            return;
        }
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        if (self->xtestKeyboards_.contains(raw->sourceid)) {
            return;
        }
        self->lastKeyDown_.store(self->clock_.now());
    });
    state->events_->watch();
    return state;
}

X11InputState::~X11InputState() {
    events_->removeHandler(handler_);
}

XConnection::PointerState X11InputState::query() {
    std::lock_guard guard(queryLock_);
    return queries_->queryPointer();
}

unsigned int X11InputState::held() {
    return keepsHeld_ ? held_.load() : query().mask;
}

std::uint64_t X11InputState::modifierFlags() {
    const unsigned int mask = held();
    // The usual X11 modifier map: Mod1 is Alt, Mod4 is Super.
    std::uint64_t flags = 0;
    if ((mask & ShiftMask) != 0) {
        flags |= ModifierFlags::shift;
    }
    if ((mask & ControlMask) != 0) {
        flags |= ModifierFlags::control;
    }
    if ((mask & Mod1Mask) != 0) {
        flags |= ModifierFlags::option;
    }
    if ((mask & Mod4Mask) != 0) {
        flags |= ModifierFlags::command;
    }
    return flags;
}

double X11InputState::secondsSinceLastKeyDown() {
    return clock_.now() - lastKeyDown_.load();
}

bool X11InputState::mouseButtonsHeld() {
    constexpr unsigned int buttons = Button1Mask | Button2Mask | Button3Mask;
    return (held() & buttons) != 0;
}

std::optional<Point> X11InputState::pointerLocation() {
    return query().position;
}

} // namespace ferlune
