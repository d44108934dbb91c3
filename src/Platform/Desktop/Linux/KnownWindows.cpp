/*
 * Keeps what is known of each listed window (its pid, its facts and its matched application)
 * current through PropertyNotify events read on its own X connection. create selects property
 * changes on the root, so a change to _NET_CLIENT_LIST marks the list stale; read selects them on
 * each window before reading it, so a later change to an identifying property drops that window's
 * entry. Every question first runs catchUp, which drains pending events and rematches cached
 * windows when a different index is handed out. It then runs readClients, which rereads the list
 * only when stale and forgets windows that left it.
 */
#include "KnownWindows.h"

#include "DesktopEntries.h"
#include "Platform/X11/XConnection.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <unordered_set>

namespace ferlune {

KnownWindows::KnownWindows(const DesktopEntries& entries, std::unique_ptr<XConnection> x)
    : x_(std::move(x)), entries_(entries), matcher_(*x_, entries) {}

std::unique_ptr<KnownWindows> KnownWindows::create(const DesktopEntries& entries) {
    auto x = XConnection::open();
    if (!x) {
        return nullptr;
    }
    // Built through new because the constructor is private; atoms are interned once here, since
    // handle and read compare against them.
    std::unique_ptr<KnownWindows> known(new KnownWindows(entries, std::move(x)));
    Display* display = known->x_->display();
    known->clientList_ = XInternAtom(display, "_NET_CLIENT_LIST", False);
    known->wmPid_ = XInternAtom(display, "_NET_WM_PID", False);
    known->identifying_ = {known->wmPid_, XA_WM_CLASS, XInternAtom(display, "_GTK_APPLICATION_ID", False),
                           XInternAtom(display, "_KDE_NET_WM_DESKTOP_FILE", False)};
    XSelectInput(display, known->x_->root(), PropertyChangeMask);
    XFlush(display);
    KnownWindows* self = known.get();
    // The handler holds a raw pointer; the destructor removes it, so the connection never calls
    // into a destroyed object.
    known->handler_ = known->x_->addHandler([self](XEvent& event) { self->handle(event); });
    known->x_->watch();
    return known;
}

KnownWindows::~KnownWindows() {
    x_->removeHandler(handler_);
}

void KnownWindows::handle(XEvent& event) {
    if (event.type != PropertyNotify) {
        return;
    }
    const XPropertyEvent& property = event.xproperty;
    if (property.window == x_->root()) {
        // Only a client-list change marks the list stale; the flag stays set until readClients
        // clears it, so several changes cost one reread.
        clientsStale_ = clientsStale_ || property.atom == clientList_;
        return;
    }
    // A window whose pid, class, application id or desktop file changed is read again at its next
    // find.
    if (std::find(identifying_.begin(), identifying_.end(), property.atom) != identifying_.end()) {
        windows_.erase(property.window);
    }
}

void KnownWindows::catchUp() {
    x_->dispatchPending();
    // The pointers are compared, so rematching happens only when a different index object is
    // handed out; cached facts are reused and no window is read again.
    if (auto index = entries_.index(); index != index_) {
        index_ = std::move(index);
        for (auto& [window, entry] : windows_) {
            entry.known.app = matcher_.match(*index_, entry.facts, entry.known.pid.value_or(0));
        }
    }
}

std::vector<Window> KnownWindows::clients() {
    readClients();
    return clients_;
}

void KnownWindows::readClients() {
    catchUp();
    if (!clientsStale_) {
        return;
    }
    clientsStale_ = false;
    clients_.clear();
    for (const unsigned long window : x_->listProperty(x_->root(), clientList_, XA_WINDOW)) {
        clients_.push_back(static_cast<Window>(window));
    }
    // A window that left the list is forgotten: its id may come back as another window.
    const std::unordered_set<Window> listed(clients_.begin(), clients_.end());
    std::erase_if(windows_, [&](const auto& item) { return !listed.contains(item.first); });
}

const KnownWindows::Known* KnownWindows::find(Window window) {
    const auto listed = [this, window] {
        readClients();
        return std::find(clients_.begin(), clients_.end(), window) != clients_.end();
    };
    if (!listed()) {
        // The window manager may list a window it just took a moment before its list's change reaches us.
        clientsStale_ = true;
        // The second try rereads the list once; a window still absent gives none.
        if (!listed()) {
            return nullptr;
        }
    }
    auto found = windows_.find(window);
    if (found == windows_.end()) {
        // The first find reads the window; later ones answer from the cache until an event or the
        // list drops it.
        found = windows_.emplace(window, read(window)).first;
    }
    return &found->second.known;
}

KnownWindows::Entry KnownWindows::read(Window window) {
    ++reads_;
    // Told of its changes from now on, before anything is read, so that no change falls between.
    XSelectInput(x_->display(), window, PropertyChangeMask);
    Entry entry;
    // A pid of 0 counts as absent, the same as a missing property.
    if (const auto pid = x_->cardinalProperty(window, wmPid_, XA_CARDINAL); pid && *pid != 0) {
        entry.known.pid = static_cast<std::int64_t>(*pid);
    }
    entry.facts = matcher_.facts(window, entry.known.pid.value_or(0));
    entry.known.app = matcher_.match(*index_, entry.facts, entry.known.pid.value_or(0));
    return entry;
}

} // namespace ferlune
