#include "X11InputState.h"

#include "Platform/Clock.h"
#include "Platform/ModifierFlags.h"
#include "XConnection.h"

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
    XFlush(display);
    const int opcode = *state->events_->xinputOpcode();
    X11InputState* self = state.get();
    state->handler_ = state->events_->addHandler([self, opcode](XEvent& event) {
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

std::optional<X11InputState::Query> X11InputState::query() {
    std::lock_guard guard(queryLock_);
    Display* display = queries_->display();
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, queries_->root(), &root, &child, &rootX, &rootY, &winX, &winY, &mask)) {
        // The pointer is on another screen of the display: no position here, but the mask is still valid.
        return Query{mask, 0, 0};
    }
    return Query{mask, rootX, rootY};
}

std::uint64_t X11InputState::modifierFlags() {
    const auto state = query();
    if (!state) {
        return 0;
    }
    // The usual X11 modifier map: Mod1 is Alt, Mod4 is Super.
    std::uint64_t flags = 0;
    if ((state->mask & ShiftMask) != 0) {
        flags |= ModifierFlags::shift;
    }
    if ((state->mask & ControlMask) != 0) {
        flags |= ModifierFlags::control;
    }
    if ((state->mask & Mod1Mask) != 0) {
        flags |= ModifierFlags::option;
    }
    if ((state->mask & Mod4Mask) != 0) {
        flags |= ModifierFlags::command;
    }
    return flags;
}

double X11InputState::secondsSinceLastKeyDown() {
    return clock_.now() - lastKeyDown_.load();
}

bool X11InputState::mouseButtonsHeld() {
    const auto state = query();
    constexpr unsigned int buttons = Button1Mask | Button2Mask | Button3Mask;
    return state && (state->mask & buttons) != 0;
}

std::optional<Point> X11InputState::pointerLocation() {
    std::lock_guard guard(queryLock_);
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(queries_->display(), queries_->root(), &root, &child, &rootX, &rootY, &winX, &winY, &mask)) {
        return std::nullopt;
    }
    return Point{static_cast<double>(rootX), static_cast<double>(rootY)};
}

} // namespace ferlune
