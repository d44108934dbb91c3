#pragma once

#include "Platform/Keys/InputState.h"
#include "Platform/X11/XConnection.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace ferlune {

class Clock;

// Keyboard and pointer state on X11. The modifiers and buttons held are kept from the server's XKB state
// events, so that the touch queue reads them at each slide step without a round trip to the server; the
// pointer's position is asked with XQueryPointer. XInput 2 raw key presses give the last key-down, leaving out
// the server's XTest keyboards, through which posted keys arrive. Two connections of its own: one for the events,
// read by the main thread's event loop, one for the queries, which any thread may make (they take turns).
//
// The kept state is as fresh as the last events the event loop read: a key pressed while the main thread is busy
// counts once it is free again, a few milliseconds later, well before a hand can start a slide after it.
class X11InputState final : public InputState {
public:
    // None when there is no X server or it lacks XInput 2.
    static std::unique_ptr<X11InputState> create(const Clock& clock);
    ~X11InputState() override;

    X11InputState(const X11InputState&) = delete;
    X11InputState& operator=(const X11InputState&) = delete;

    std::uint64_t modifierFlags() override;
    double secondsSinceLastKeyDown() override;
    bool mouseButtonsHeld() override;
    std::optional<Point> pointerLocation() override;

private:
    X11InputState(const Clock& clock, std::unique_ptr<XConnection> events, std::unique_ptr<XConnection> queries);
    // On the query connection, whichever thread asks.
    XConnection::PointerState query();
    // Modifiers and buttons held, as a core state mask (ShiftMask, Button1Mask ...).
    unsigned int held();

    const Clock& clock_;
    std::unique_ptr<XConnection> events_;
    std::unique_ptr<XConnection> queries_;
    std::mutex queryLock_;
    std::set<int> xtestKeyboards_;
    int handler_ = 0;
    // Uptime of the last key press; far in the past until one comes.
    std::atomic<double> lastKeyDown_;
    // The core state mask from the latest XKB state event; without XKB each read asks the server.
    bool keepsHeld_ = false;
    std::atomic<unsigned int> held_ = 0;
};

} // namespace ferlune
