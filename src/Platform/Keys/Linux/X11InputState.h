#pragma once

#include "Platform/Keys/InputState.h"
#include "Platform/X11/XConnection.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace ferlune {

class Clock;

// Keyboard and pointer state on X11: XQueryPointer for the modifiers, buttons and position; XInput 2 raw key
// presses for the last key-down, leaving out the server's XTest keyboards, through which posted keys arrive.
// Two connections of its own: one read by the main thread's event loop, one for the queries, which any thread
// may make (they take turns).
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

    const Clock& clock_;
    std::unique_ptr<XConnection> events_;
    std::unique_ptr<XConnection> queries_;
    std::mutex queryLock_;
    std::set<int> xtestKeyboards_;
    int handler_ = 0;
    // Uptime of the last key press; far in the past until one comes.
    std::atomic<double> lastKeyDown_;
};

} // namespace ferlune
