#pragma once

#include "Platform/Clipboard/Clipboard.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferlune {

class XConnection;

// Reads the CLIPBOARD selection over a connection of its own and hears of every new owner of it through XFixes
// selection events. Made on the main thread, then used on the clipboard queue only: every call below may wait on
// the program that owns the selection, never longer than the deadline it is given.
class X11SelectionReader {
public:
    // Called on the clipboard queue with the window of each new owner (None when the owner went away).
    using OwnerChanged = std::function<void(Window owner)>;

    // None without an X server or without XFixes.
    static std::unique_ptr<X11SelectionReader> open(OwnerChanged ownerChanged);
    ~X11SelectionReader();

    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // The connection's socket: readable when the server has sent something.
    int fd() const;
    // Handles every event the server has sent so far.
    void takeEvents();
    // The selection's contents as they are now, read within `seconds` from the first request. Every answer comes
    // from the owner the offer began with: once another takes the selection meanwhile, the offer fails (the new
    // owner's change is read by a look of its own), so that one owner's types never vouch for another's contents.
    std::unique_ptr<ClipboardOffer> offer(double seconds);

private:
    class Offer;
    using Deadline = std::chrono::steady_clock::time_point;

    X11SelectionReader(std::unique_ptr<XConnection> x, OwnerChanged ownerChanged, int xfixesEvent);
    Atom atom(const char* name);
    std::string atomName(Atom atom);
    void nameAll(std::vector<Atom> atoms);
    // Waits for the next event that `wanted` accepts, handling the others; none at the deadline.
    std::optional<XEvent> waitFor(const std::function<bool(const XEvent&)>& wanted, Deadline deadline);
    void handle(const XEvent& event);
    // A window for the owner to write to. An owner that was left mid-transfer keeps writing to the old one, so a
    // fresh window is made after every abandoned read.
    void replaceRequestor();

    std::unique_ptr<XConnection> x_;
    OwnerChanged ownerChanged_;
    int xfixesEvent_;
    Window watcher_ = None;
    Window requestor_ = None;
    Atom clipboard_;
    Atom property_;
    Atom incr_;
    std::map<Atom, std::string> names_;
    // Owner changes heard so far; an offer compares them with those heard when it began.
    std::uint64_t ownerChanges_ = 0;
};

} // namespace ferlune
