#pragma once

#include "PointerEvent.h"

#include <string>
#include <vector>

namespace ferlune {

// Receives the events of an installed tap. `handle` returns whether the event goes on to its window; one marked
// `passesAnyway` goes on whatever the answer.
class EventTapClient {
public:
    virtual ~EventTapClient() = default;
    virtual bool handle(const PointerEvent& event) = 0;
};

// Watches the session's pointer motion, scrolling and left clicks ahead of every window, and can hold back
// left clicks. Main thread.
class EventTap {
public:
    virtual ~EventTap() = default;

    // False when no tap can be made (no X11 session, no XInput 2). Installing twice keeps the first tap.
    virtual bool install(EventTapClient& client) = 0;
    virtual void uninstall() = 0;
    virtual bool isInstalled() const = 0;
    // While on, left clicks reach the client before any window and can be withheld; while off, or when the
    // window system refuses (another program holds the button), the client only hears of them. The arbiter turns
    // it on only while it may hold or swallow a click.
    virtual void setClickControl(bool on) = 0;
    // Lets a withheld left click go on to its window, as it happened: a press and, once it came, its release.
    virtual void post(const PointerEvent& event) = 0;
    // Drops the withheld left press for good: neither it nor its release reaches a window.
    virtual void discard() = 0;
    // What this tap cannot do, in words for the log and the monitor (e.g. "scrolling cannot be swallowed").
    virtual std::vector<std::string> limits() const = 0;
};

} // namespace ferlune
