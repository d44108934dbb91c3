#include "X11Windows.h"

#include "Platform/X11/XConnection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace ferlune {

struct X11Windows::Atoms {
    explicit Atoms(Display* d)
        : clientList(XInternAtom(d, "_NET_CLIENT_LIST", False)),
          clientListStacking(XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False)),
          activeWindow(XInternAtom(d, "_NET_ACTIVE_WINDOW", False)), pid(XInternAtom(d, "_NET_WM_PID", False)),
          windowType(XInternAtom(d, "_NET_WM_WINDOW_TYPE", False)),
          typeNormal(XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False)),
          desktop(XInternAtom(d, "_NET_WM_DESKTOP", False)), frameExtents(XInternAtom(d, "_NET_FRAME_EXTENTS", False)),
          state(XInternAtom(d, "_NET_WM_STATE", False)),
          maximizedVert(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
          maximizedHorz(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)),
          fullScreen(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False)),
          hidden(XInternAtom(d, "_NET_WM_STATE_HIDDEN", False)), wmState(XInternAtom(d, "WM_STATE", False)),
          moveResize(XInternAtom(d, "_NET_MOVERESIZE_WINDOW", False)),
          showingDesktop(XInternAtom(d, "_NET_SHOWING_DESKTOP", False)),
          strutPartial(XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False)), strut(XInternAtom(d, "_NET_WM_STRUT", False)),
          workArea(XInternAtom(d, "_NET_WORKAREA", False)),
          currentDesktop(XInternAtom(d, "_NET_CURRENT_DESKTOP", False)),
          supported(XInternAtom(d, "_NET_SUPPORTED", False)) {}

    Atom clientList;
    Atom clientListStacking;
    Atom activeWindow;
    Atom pid;
    Atom windowType;
    Atom typeNormal;
    Atom desktop;
    Atom frameExtents;
    Atom state;
    Atom maximizedVert;
    Atom maximizedHorz;
    Atom fullScreen;
    Atom hidden;
    Atom wmState;
    Atom moveResize;
    Atom showingDesktop;
    Atom strutPartial;
    Atom strut;
    Atom workArea;
    Atom currentDesktop;
    Atom supported;
};

namespace {

// EWMH: a request that comes from a pager or another tool acting for the user, which window managers honour
// without the focus-stealing checks they apply to applications.
constexpr long sourceIndication = 2;
constexpr long stateRemove = 0;
constexpr unsigned long allDesktopsValue = 0xFFFFFFFF;

// The part of `a` inside `b`; none when they do not overlap.
std::optional<Rect> intersection(Rect a, Rect b) {
    const double left = std::max(a.minX(), b.minX());
    const double top = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX());
    const double bottom = std::min(a.maxY(), b.maxY());
    if (right <= left || bottom <= top) {
        return std::nullopt;
    }
    return Rect{left, top, right - left, bottom - top};
}

// The rectangles of a property holding x, y, width, height after one another.
std::vector<Rect> rectangles(const std::vector<unsigned long>& values) {
    std::vector<Rect> found;
    for (std::size_t i = 0; i + 3 < values.size(); i += 4) {
        found.push_back(Rect{static_cast<double>(static_cast<long>(values[i])),
                             static_cast<double>(static_cast<long>(values[i + 1])), static_cast<double>(values[i + 2]),
                             static_cast<double>(values[i + 3])});
    }
    return found;
}

} // namespace

X11Windows::X11Windows(std::unique_ptr<XConnection> x)
    : x_(std::move(x)), atoms_(std::make_unique<Atoms>(x_->display())) {}

X11Windows::~X11Windows() = default;

std::unique_ptr<X11Windows> X11Windows::create() {
    auto x = XConnection::open();
    if (!x) {
        return nullptr;
    }
    return std::unique_ptr<X11Windows>(new X11Windows(std::move(x)));
}

std::vector<Windows::Id> X11Windows::list() {
    auto windows = x_->listProperty(x_->root(), atoms_->clientListStacking, XA_WINDOW);
    if (windows.empty()) {
        windows = x_->listProperty(x_->root(), atoms_->clientList, XA_WINDOW);
    }
    return {windows.begin(), windows.end()};
}

std::optional<Windows::Id> X11Windows::active() {
    const auto window = x_->cardinalProperty(x_->root(), atoms_->activeWindow, XA_WINDOW);
    if (!window || *window == 0) {
        return std::nullopt;
    }
    return *window;
}

std::optional<std::int64_t> X11Windows::ownerPid(Id window) {
    const auto pid = x_->cardinalProperty(static_cast<Window>(window), atoms_->pid, XA_CARDINAL);
    if (!pid || *pid == 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*pid);
}

bool X11Windows::isNormal(Id id) {
    const auto window = static_cast<Window>(id);
    const auto types = x_->listProperty(window, atoms_->windowType, XA_ATOM);
    if (types.empty()) {
        // Without a type a window is normal unless it is transient for another one (a dialog).
        Window parent = 0;
        return XGetTransientForHint(x_->display(), window, &parent) == 0;
    }
    return std::find(types.begin(), types.end(), atoms_->typeNormal) != types.end();
}

std::optional<int> X11Windows::desktop(Id window) {
    const auto value = x_->cardinalProperty(static_cast<Window>(window), atoms_->desktop, XA_CARDINAL);
    if (!value) {
        return std::nullopt;
    }
    // Xlib hands the 32-bit value back sign-extended.
    if ((*value & allDesktopsValue) == allDesktopsValue) {
        return allDesktops;
    }
    return static_cast<int>(*value);
}

X11Windows::Extents X11Windows::extents(Window window) {
    const auto values = x_->listProperty(window, atoms_->frameExtents, XA_CARDINAL);
    if (values.size() == 4) {
        return Extents{static_cast<long>(values[0]),
                       static_cast<long>(values[1]),
                       static_cast<long>(values[2]),
                       static_cast<long>(values[3]),
                       true,
                       true};
    }
    // A manager that says nothing of its decorations (i3) still draws them on the frame it put the window in: the
    // decorations are the frame around the window, up to the frame's child of the root.
    const Window frame = topLevel(window);
    if (frame == window) {
        return {};
    }
    Display* display = x_->display();
    XWindowAttributes client{};
    XWindowAttributes outer{};
    int clientX = 0;
    int clientY = 0;
    int frameX = 0;
    int frameY = 0;
    Window child = 0;
    if (XGetWindowAttributes(display, window, &client) == 0 || XGetWindowAttributes(display, frame, &outer) == 0 ||
        XTranslateCoordinates(display, window, x_->root(), 0, 0, &clientX, &clientY, &child) == 0 ||
        XTranslateCoordinates(display, frame, x_->root(), -outer.border_width, -outer.border_width, &frameX, &frameY,
                              &child) == 0) {
        return {};
    }
    const long frameWidth = outer.width + 2L * outer.border_width;
    const long frameHeight = outer.height + 2L * outer.border_width;
    Extents e{clientX - frameX, 0, clientY - frameY, 0, true, false};
    e.right = frameWidth - client.width - e.left;
    e.bottom = frameHeight - client.height - e.top;
    if (e.left < 0 || e.right < 0 || e.top < 0 || e.bottom < 0) {
        return {};
    }
    return e;
}

bool X11Windows::lands(Window window, Rect landed, Rect asked) {
    const auto size = sizeRule(window, {static_cast<long>(asked.width), static_cast<long>(asked.height)});
    return landed.x == asked.x && landed.y == asked.y &&
           size.takes(static_cast<long>(landed.width), static_cast<long>(landed.height));
}

Window X11Windows::topLevel(Window window) {
    Display* display = x_->display();
    Window current = window;
    for (int depth = 0; depth < maxFrameDepth; ++depth) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, current, &root, &parent, &children, &count) == 0) {
            return window;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == 0 || parent == root) {
            return current;
        }
        current = parent;
    }
    return window;
}

std::optional<Rect> X11Windows::frame(Id id) {
    Display* display = x_->display();
    const auto window = static_cast<Window>(id);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return std::nullopt;
    }
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    if (XTranslateCoordinates(display, window, x_->root(), 0, 0, &rootX, &rootY, &child) == 0) {
        return std::nullopt;
    }
    const Extents e = extents(window);
    return Rect{static_cast<double>(rootX - e.left), static_cast<double>(rootY - e.top),
                static_cast<double>(attributes.width + e.left + e.right),
                static_cast<double>(attributes.height + e.top + e.bottom)};
}

Windows::State X11Windows::state(Id id) {
    const auto window = static_cast<Window>(id);
    State state;
    for (const unsigned long atom : x_->listProperty(window, atoms_->state, XA_ATOM)) {
        if (atom == atoms_->maximizedVert || atom == atoms_->maximizedHorz) {
            state.maximized = true;
        } else if (atom == atoms_->fullScreen) {
            state.fullScreen = true;
        } else if (atom == atoms_->hidden) {
            state.hidden = true;
        }
    }
    if (const auto wmState = x_->cardinalProperty(window, atoms_->wmState, atoms_->wmState);
        wmState && *wmState == IconicState) {
        state.hidden = true;
    }
    return state;
}

bool X11Windows::sendToRoot(Window window, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    const Status sent =
        XSendEvent(x_->display(), x_->root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XFlush(x_->display());
    return sent != 0;
}

bool X11Windows::SizeRule::takes(long width, long height) const {
    const auto fits = [](long got, long wanted, long step, long least, long most) {
        if (got == wanted) {
            return true;
        }
        // Terminals and other windows that size in character cells round every size to their steps.
        if (step > 1 && std::abs(got - wanted) < step) {
            return true;
        }
        return (least > 0 && wanted < least && got == least) || (most > 0 && wanted > most && got == most);
    };
    return fits(width, asked.first, widthStep, minWidth, maxWidth) &&
           fits(height, asked.second, heightStep, minHeight, maxHeight);
}

X11Windows::SizeRule X11Windows::sizeRule(Window window, std::pair<long, long> asked) {
    SizeRule rule{asked};
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(x_->display(), window, &hints, &supplied) == 0) {
        return rule;
    }
    if ((hints.flags & PResizeInc) != 0) {
        rule.widthStep = hints.width_inc;
        rule.heightStep = hints.height_inc;
    }
    if ((hints.flags & PMinSize) != 0) {
        rule.minWidth = hints.min_width;
        rule.minHeight = hints.min_height;
    }
    if ((hints.flags & PMaxSize) != 0) {
        rule.maxWidth = hints.max_width;
        rule.maxHeight = hints.max_height;
    }
    return rule;
}

void X11Windows::waitForConfigure(Window window, std::optional<SizeRule> size) {
    Display* display = x_->display();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(configureWait);
    XEvent event;
    while (true) {
        if (XCheckTypedWindowEvent(display, window, ConfigureNotify, &event)) {
            // A request often follows another one whose answers may still be on their way: wait for the
            // answer that carries the size asked for.
            if (!size || size->takes(event.xconfigure.width, event.xconfigure.height)) {
                return;
            }
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
}

void X11Windows::dropEvents(Window window) {
    XEvent event;
    while (XCheckWindowEvent(x_->display(), window, StructureNotifyMask, &event)) {
    }
}

bool X11Windows::moveResize(Id id, Rect frame) {
    Display* display = x_->display();
    const auto window = static_cast<Window>(id);
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);
    dropEvents(window);
    // Window managers ignore moves of a maximized window.
    if (state(id).maximized) {
        if (!sendToRoot(window, atoms_->state, stateRemove, static_cast<long>(atoms_->maximizedVert),
                        static_cast<long>(atoms_->maximizedHorz), sourceIndication)) {
            XSelectInput(display, window, NoEventMask);
            return false;
        }
        waitForConfigure(window, std::nullopt);
        dropEvents(window);
    }
    // The request sizes the client, without decorations, and places the frame's top left (north-west gravity).
    // Decorations may change with the state (a maximized window loses its borders), and their new extents can
    // arrive after the window was reconfigured: a request made with extents that then changed is made again.
    constexpr long northWest = 1;
    constexpr long setX = 1L << 8;
    constexpr long setY = 1L << 9;
    constexpr long setWidth = 1L << 10;
    constexpr long setHeight = 1L << 11;
    const long flags = northWest | setX | setY | setWidth | setHeight | (sourceIndication << 12);
    bool sent = false;
    Extents used{-1, -1, -1, -1};
    const auto request = [&](Rect asked, const Extents& e) {
        const long width = std::max(1L, static_cast<long>(asked.width) - e.left - e.right);
        const long height = std::max(1L, static_cast<long>(asked.height) - e.top - e.bottom);
        sent = sendToRoot(window, atoms_->moveResize, flags, static_cast<long>(asked.x), static_cast<long>(asked.y),
                          width, height);
        if (sent) {
            waitForConfigure(window, sizeRule(window, {width, height}));
        }
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Extents e = extents(window);
        if (e.left == used.left && e.right == used.right && e.top == used.top && e.bottom == used.bottom) {
            break;
        }
        used = e;
        request(frame, e);
        if (!sent) {
            break;
        }
    }
    // A manager that publishes no extents may read the request otherwise (i3 places and sizes its frame by it):
    // where the frame landed elsewhere, the request is made once more, off by what the first one missed.
    if (sent && used.framed && !used.published) {
        if (const auto landed = this->frame(id); landed && !lands(window, *landed, frame)) {
            request(Rect{2 * frame.x - landed->x, 2 * frame.y - landed->y, 2 * frame.width - landed->width,
                         2 * frame.height - landed->height},
                    used);
        }
    }
    XSelectInput(display, window, NoEventMask);
    XSync(display, False);
    dropEvents(window);
    return sent;
}

bool X11Windows::maximize(Id id) {
    constexpr long stateAdd = 1;
    return sendToRoot(static_cast<Window>(id), atoms_->state, stateAdd, static_cast<long>(atoms_->maximizedVert),
                      static_cast<long>(atoms_->maximizedHorz), sourceIndication);
}

bool X11Windows::activate(Id id) {
    const auto current = active();
    return sendToRoot(static_cast<Window>(id), atoms_->activeWindow, sourceIndication, CurrentTime,
                      static_cast<long>(current.value_or(0)));
}

bool X11Windows::iconify(Id id) {
    Display* display = x_->display();
    const bool sent = XIconifyWindow(display, static_cast<Window>(id), DefaultScreen(display)) != 0;
    XFlush(display);
    return sent;
}

std::optional<bool> X11Windows::showingDesktop() {
    if (const auto value = x_->cardinalProperty(x_->root(), atoms_->showingDesktop, XA_CARDINAL)) {
        return *value != 0;
    }
    // Some window managers set the state only once it was first asked for; they list it among what they support.
    const auto supported = x_->listProperty(x_->root(), atoms_->supported, XA_ATOM);
    if (std::find(supported.begin(), supported.end(), atoms_->showingDesktop) != supported.end()) {
        return false;
    }
    return std::nullopt;
}

bool X11Windows::setShowingDesktop(bool showing) {
    return sendToRoot(x_->root(), atoms_->showingDesktop, showing ? 1 : 0);
}

std::vector<Windows::Screen> X11Windows::screens() {
    Display* display = x_->display();
    const double rootWidth = DisplayWidth(display, DefaultScreen(display));
    const double rootHeight = DisplayHeight(display, DefaultScreen(display));
    std::vector<Screen> screens;
    if (x_->hasRandr()) {
        int count = 0;
        if (XRRMonitorInfo* monitors = XRRGetMonitors(display, x_->root(), True, &count)) {
            for (int i = 0; i < count; ++i) {
                const XRRMonitorInfo& m = monitors[i];
                const Rect frame{static_cast<double>(m.x), static_cast<double>(m.y), static_cast<double>(m.width),
                                 static_cast<double>(m.height)};
                if (m.primary != 0) {
                    screens.insert(screens.begin(), Screen{frame, frame});
                } else {
                    screens.push_back(Screen{frame, frame});
                }
            }
            XRRFreeMonitors(monitors);
        }
    }
    if (screens.empty()) {
        const Rect whole{0, 0, rootWidth, rootHeight};
        screens.push_back(Screen{whole, whole});
    }
    // Docks and panels keep strips along the edges of the whole desktop for themselves. A strip takes its room
    // from the monitors it lies on.
    for (const Window client : strutCandidates()) {
        auto strut = x_->listProperty(client, atoms_->strutPartial, XA_CARDINAL);
        if (strut.size() != 12) {
            strut = x_->listProperty(client, atoms_->strut, XA_CARDINAL);
            if (strut.size() != 4) {
                continue;
            }
        }
        // Only a dock on screen keeps room (a hidden panel's window stays, unmapped).
        if (XWindowAttributes attributes{};
            XGetWindowAttributes(display, client, &attributes) == 0 || attributes.map_state != IsViewable) {
            continue;
        }
        if (strut.size() == 4) {
            // A plain strut spans the whole edge.
            strut.insert(strut.end(),
                         {0, static_cast<unsigned long>(rootHeight) - 1, 0, static_cast<unsigned long>(rootHeight) - 1,
                          0, static_cast<unsigned long>(rootWidth) - 1, 0, static_cast<unsigned long>(rootWidth) - 1});
        }
        const double left = static_cast<double>(strut[0]);
        const double right = static_cast<double>(strut[1]);
        const double top = static_cast<double>(strut[2]);
        const double bottom = static_cast<double>(strut[3]);
        auto spans = [](double start, double end, double from, double length) {
            return start < from + length && end >= from;
        };
        for (Screen& screen : screens) {
            const Rect f = screen.frame;
            Rect& v = screen.visible;
            if (left > 0 && f.minX() < left && spans(strut[4], strut[5], f.y, f.height)) {
                const double edge = std::max(v.minX(), left);
                v.width = v.maxX() - edge;
                v.x = edge;
            }
            if (right > 0 && f.maxX() > rootWidth - right && spans(strut[6], strut[7], f.y, f.height)) {
                v.width = std::min(v.maxX(), rootWidth - right) - v.x;
            }
            if (top > 0 && f.minY() < top && spans(strut[8], strut[9], f.x, f.width)) {
                const double edge = std::max(v.minY(), top);
                v.height = v.maxY() - edge;
                v.y = edge;
            }
            if (bottom > 0 && f.maxY() > rootHeight - bottom && spans(strut[10], strut[11], f.x, f.width)) {
                v.height = std::min(v.maxY(), rootHeight - bottom) - v.y;
            }
        }
    }
    clampByWorkArea(screens);
    return screens;
}

std::vector<Window> X11Windows::strutCandidates() {
    // A dock need not be a client the manager lists: i3 lists no i3bar, and puts it inside a frame of its own, so
    // the root's children and the windows just inside them are read too.
    Display* display = x_->display();
    std::vector<Window> found;
    for (const unsigned long client : x_->listProperty(x_->root(), atoms_->clientList, XA_WINDOW)) {
        found.push_back(static_cast<Window>(client));
    }
    const auto childrenOf = [display](Window parent) {
        std::vector<Window> list;
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, parent, &root, &up, &children, &count) != 0 && children != nullptr) {
            list.assign(children, children + count);
            XFree(children);
        }
        return list;
    };
    for (const Window top : childrenOf(x_->root())) {
        found.push_back(top);
        for (const Window inside : childrenOf(top)) {
            found.push_back(inside);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void X11Windows::clampByWorkArea(std::vector<Screen>& screens) {
    // Window managers that draw their own panels (fluxbox, IceWM) set no struts for them: only the work area says
    // where they are. It is one rectangle per desktop over the whole root; mutter adds one per monitor.
    Display* display = x_->display();
    const unsigned long desktop = x_->cardinalProperty(x_->root(), atoms_->currentDesktop, XA_CARDINAL).value_or(0);
    const auto areas = rectangles(x_->listProperty(x_->root(), atoms_->workArea, XA_CARDINAL));
    std::optional<Rect> whole;
    if (desktop < areas.size()) {
        whole = areas[desktop];
    } else if (!areas.empty()) {
        whole = areas.front();
    }
    const std::string perMonitorName = "_GTK_WORKAREAS_D" + std::to_string(desktop);
    const Atom perMonitor = XInternAtom(display, perMonitorName.c_str(), True);
    const auto monitorAreas =
        perMonitor != None ? rectangles(x_->listProperty(x_->root(), perMonitor, XA_CARDINAL)) : std::vector<Rect>{};
    for (Screen& screen : screens) {
        // A work area that misses the monitor altogether is stale or wrong: the monitor keeps what it has.
        if (whole) {
            if (const auto inside = intersection(screen.visible, *whole)) {
                screen.visible = *inside;
            }
        }
        // mutter's per-monitor areas come in its own monitor order: each belongs to the monitor it lies on.
        for (const Rect& area : monitorAreas) {
            if (intersection(area, screen.frame) == area) {
                if (const auto inside = intersection(screen.visible, area)) {
                    screen.visible = *inside;
                }
            }
        }
    }
}

} // namespace ferlune
