// Qt first: Xlib defines macros (Bool, Status) that Qt's headers refuse to follow.
#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QtGlobal>

#include "XConnection.h"

#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace ferlune {
namespace {

// Xlib's default handler ends the process on any protocol error. Requests that can fail in ordinary use (a grab
// another client holds, a window gone meanwhile) are checked where they are made; the rest is logged. A window
// read or watched after its client closed it is an ordinary race, not an error: the windows this program asks about
// belong to other clients and may go at any moment (the front window as its application quits), so BadWindow is
// never logged.
int logXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) {
        return 0;
    }
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    qWarning("X error: %s (request %d.%d)", text, error->request_code, error->minor_code);
    return 0;
}

} // namespace

std::unique_ptr<XConnection> XConnection::open(const char* displayName) {
    static std::once_flag handlerSet;
    std::call_once(handlerSet, [] { XSetErrorHandler(logXError); });
    XServerLoss::DisplayPtr display = XServerLoss::open(displayName);
    if (!display) {
        return nullptr;
    }
    return std::unique_ptr<XConnection>(new XConnection(std::move(display)));
}

XConnection::XConnection(XServerLoss::DisplayPtr connection) : display_(std::move(connection)) {
    Display* display = display_.get();
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
        int major = 2;
        int minor = 2;
        if (XIQueryVersion(display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2))) {
            xinputOpcode_ = opcode;
        }
    }
    int major = 0;
    int minor = 0;
    xtest_ = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
    if (XFixesQueryExtension(display, &event, &error)) {
        major = 5;
        minor = 0;
        xfixes_ = XFixesQueryVersion(display, &major, &minor) != 0 && major >= 5;
    }
    randr_ = XRRQueryExtension(display, &event, &error) != 0;
}

XConnection::~XConnection() = default;

XConnection::PointerState XConnection::queryPointer() const {
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display_.get(), this->root(), &root, &child, &rootX, &rootY, &winX, &winY, &mask)) {
        // The pointer is on another screen of the display: no position here, but the mask is still valid.
        return PointerState{mask, std::nullopt};
    }
    return PointerState{mask, Point{static_cast<double>(rootX), static_cast<double>(rootY)}};
}

std::optional<unsigned long> XConnection::cardinalProperty(Window window, Atom property, Atom type) const {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_.get(), window, property, 0, 1, False, type, &actualType, &format, &count,
                           &remaining, &data) != Success) {
        return std::nullopt;
    }
    std::optional<unsigned long> value;
    if (data != nullptr && actualType == type && format == 32 && count == 1) {
        value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return value;
}

std::string XConnection::stringProperty(Window window, Atom property, Atom type) const {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_.get(), window, property, 0, 1024, False, type, &actualType, &format, &count,
                           &remaining, &data) != Success) {
        return {};
    }
    std::string value;
    if (data != nullptr && actualType == type && format == 8) {
        value.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    // Some clients count the closing zero in the property's length.
    while (!value.empty() && value.back() == '\0') {
        value.pop_back();
    }
    return value;
}

std::vector<unsigned long> XConnection::listProperty(Window window, Atom property, Atom type) const {
    // Longer than any list of windows, atoms or struts this program reads.
    constexpr long maxValues = 4096;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_.get(), window, property, 0, maxValues, False, type, &actualType, &format, &count,
                           &remaining, &data) != Success) {
        return {};
    }
    std::vector<unsigned long> values;
    if (data != nullptr && actualType == type && format == 32) {
        // Xlib hands 32-bit items back as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

int XConnection::addHandler(Handler handler) {
    int id = nextHandlerId_++;
    handlers_.emplace_back(id, std::make_shared<Handler>(std::move(handler)));
    return id;
}

void XConnection::removeHandler(int id) {
    std::erase_if(handlers_, [id](const auto& entry) { return entry.first == id; });
}

void XConnection::dispatchPending() {
    Display* display = display_.get();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        bool hasData = XGetEventData(display, &event.xcookie) != 0;
        // A handler may add or remove handlers; those removed still see this one event.
        auto handlers = handlers_;
        for (auto& entry : handlers) {
            (*entry.second)(event);
        }
        if (hasData) {
            XFreeEventData(display, &event.xcookie);
        }
    }
}

void XConnection::watch() {
    if (notifier_) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_.get()), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { dispatchPending(); });
    // Replies read by our own requests can leave events queued in Xlib with nothing left on the socket.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier_.get(), [this] {
            Display* display = display_.get();
            // XFlush also polls the connection for events and costs more than the rest of a quiet turn. Only a
            // request made since the last turn can have left output unsent or, through its reply, events read off
            // the socket; without one there is nothing to send and nothing to fetch. Xlib counts requests in the
            // display's public `request` field.
            const unsigned long request = reinterpret_cast<_XPrivDisplay>(display)->request;
            if (request != flushedRequest_) {
                XFlush(display);
            }
            // Reading what XFlush fetched flushes whatever the handlers ask for in turn.
            if (QLength(display) > 0) {
                dispatchPending();
            }
            flushedRequest_ = reinterpret_cast<_XPrivDisplay>(display)->request;
        });
    }
}

int XConnection::releaseXTestHolds() {
    if (!xtest_) {
        return 0;
    }
    Display* display = display_.get();
    int released = 0;
    int count = 0;
    XDeviceInfo* devices = XListInputDevices(display, &count);
    for (int i = 0; i < count; ++i) {
        // The server's own XTest slaves, "Virtual core XTEST pointer" and "... keyboard".
        if (devices[i].name == nullptr || std::strstr(devices[i].name, "XTEST") == nullptr) {
            continue;
        }
        XDevice* device = XOpenDevice(display, devices[i].id);
        if (device == nullptr) {
            continue;
        }
        if (XDeviceState* state = XQueryDeviceState(display, device)) {
            auto* data = reinterpret_cast<char*>(state->data);
            for (int c = 0; c < state->num_classes; ++c) {
                const auto* item = reinterpret_cast<XInputClass*>(data);
                // Bit n of the state stands for key code n, or for button n.
                if (item->c_class == KeyClass) {
                    const auto* keys = reinterpret_cast<XKeyState*>(data);
                    for (int code = 8; code < 256; ++code) {
                        if ((keys->keys[code / 8] & (1 << (code % 8))) != 0) {
                            XTestFakeKeyEvent(display, static_cast<unsigned>(code), False, CurrentTime);
                            ++released;
                        }
                    }
                } else if (item->c_class == ButtonClass) {
                    const auto* buttons = reinterpret_cast<XButtonState*>(data);
                    for (int button = 1; button < 256; ++button) {
                        if ((buttons->buttons[button / 8] & (1 << (button % 8))) != 0) {
                            XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
                            ++released;
                        }
                    }
                }
                data += item->length;
            }
            XFreeDeviceState(state);
        }
        XCloseDevice(display, device);
    }
    if (devices != nullptr) {
        XFreeDeviceList(devices);
    }
    XFlush(display);
    return released;
}

} // namespace ferlune
