#pragma once

#include "ApplicationMatcher.h"
#include "DesktopEntryIndex.h"
#include "Platform/Desktop/RunningApp.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ferlune {

class DesktopEntries;
class XConnection;

// What is known of each window the window manager lists: its process, what it says of its application and the
// application it matched. A window is read once. What is known of it is dropped when it leaves the list or changes
// a property its application is told by, and matched again, without reading the window, when the desktop entries
// have been read again. It reads on a connection of its own, whose events the main thread's event loop reads (and
// every question reads first, so that no answer is older than what the server has sent). Main thread.
class KnownWindows {
public:
    struct Known {
        // None when the window does not say (Xt programs, clients forwarded over ssh).
        std::optional<std::int64_t> pid;
        // The window's application; without a desktop entry it has the pid only, named after the window's class.
        RunningApp app;
    };

    // None when there is no X server.
    static std::unique_ptr<KnownWindows> create(const DesktopEntries& entries);
    ~KnownWindows();

    KnownWindows(const KnownWindows&) = delete;
    KnownWindows& operator=(const KnownWindows&) = delete;

    // The window manager's windows, oldest first (_NET_CLIENT_LIST); read again only after it changed. A copy: a
    // question asked while going through it (find) may read the list again.
    std::vector<Window> clients();
    // What is known of `window`, read now when nothing is yet; none for a window the window manager does not
    // list. The reference lasts until the next question.
    const Known* find(Window window);

    // How many times a window's properties and process were read: a focus change reads none.
    int reads() const { return reads_; }

private:
    struct Entry {
        DesktopEntryIndex::WindowFacts facts;
        Known known;
    };

    KnownWindows(const DesktopEntries& entries, std::unique_ptr<XConnection> x);
    void handle(XEvent& event);
    // Brings what is known up to the server's events and the entries' last reading.
    void catchUp();
    // Brings the client list up to date.
    void readClients();
    Entry read(Window window);

    std::unique_ptr<XConnection> x_;
    const DesktopEntries& entries_;
    ApplicationMatcher matcher_;
    int handler_ = 0;
    Atom clientList_ = 0;
    Atom wmPid_ = 0;
    // The properties a window's application is told by.
    std::vector<Atom> identifying_;

    std::vector<Window> clients_;
    bool clientsStale_ = true;
    std::unordered_map<Window, Entry> windows_;
    // The entries the known windows were matched against.
    std::shared_ptr<const DesktopEntryIndex> index_;
    int reads_ = 0;
};

} // namespace ferlune
