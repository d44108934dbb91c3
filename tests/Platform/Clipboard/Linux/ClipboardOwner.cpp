// A stand-in for another application's copy: owns the X11 CLIPBOARD selection with the given contents, prints
// "ready", and serves it until another program takes it over or stdin closes; then prints
// "requests <conversion requests answered or not> sent <bytes written for transfers>".
//   clipboard_owner [options] TYPE=VALUE...     e.g. text/plain=secret x-kde-passwordManagerHint=secret
// Options: --hang        never answer a request
//          --stall       answer, but stop a transfer sent in parts after its first part
//          --types N     offer N more made-up types beside the given ones
//          --size BYTES  offer a text of BYTES letters as UTF8_STRING, sent in parts
//          --lowball     announce a transfer in parts as 1 byte (the announcement is only a lower bound)
//          --handover    the contents after it are another copy's, which takes the clipboard (on a window of its
//                        own) as the first list of types is asked for; that list is still answered, with the first
//                        copy's types, once the second holds the clipboard
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t partSize = 256 * 1024;

// A reader that gives up on a transfer destroys its window, and the part written to it in answer to its last
// delete then fails with BadWindow. Xlib's default handler would end this program there; an owner lets the
// transfer go, as real owners do.
int ignoreError(Display* /*display*/, XErrorEvent* /*error*/) {
    return 0;
}

struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    std::string value; // the contents, or empty for the generated text
    std::size_t size;  // bytes in all
    std::size_t offset = 0;
};

} // namespace

int main(int argc, char** argv) {
    bool hang = false;
    bool stall = false;
    bool lowball = false;
    int extraTypes = 0;
    std::size_t generated = 0;
    std::vector<std::pair<std::string, std::string>> contents;
    std::vector<std::pair<std::string, std::string>> handover;
    bool handingOver = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--hang") {
            hang = true;
        } else if (argument == "--stall") {
            stall = true;
        } else if (argument == "--lowball") {
            lowball = true;
        } else if (argument == "--handover") {
            handingOver = true;
        } else if (argument == "--types" && i + 1 < argc) {
            extraTypes = std::atoi(argv[++i]);
        } else if (argument == "--size" && i + 1 < argc) {
            generated = std::strtoull(argv[++i], nullptr, 10);
        } else if (const auto equals = argument.find('='); equals != std::string::npos && equals > 0) {
            (handingOver ? handover : contents).emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
        } else {
            std::fprintf(stderr, "clipboard_owner: unexpected argument %s\n", argv[i]);
            return 2;
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "clipboard_owner: no X server\n");
        return 1;
    }
    XSetErrorHandler(ignoreError);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::map<Atom, std::string> values;
    std::vector<Atom> offered{targets};
    for (const auto& [type, value] : contents) {
        const Atom atom = XInternAtom(display, type.c_str(), False);
        values[atom] = value;
        offered.push_back(atom);
    }
    if (generated > 0) {
        offered.push_back(utf8);
    }
    for (int i = 0; i < extraTypes; ++i) {
        offered.push_back(XInternAtom(display, ("application/x-made-up-" + std::to_string(i)).c_str(), False));
    }
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // A real timestamp: the time of a property change on our own window.
    XSelectInput(display, window, PropertyChangeMask);
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("owner"), 5);
    XEvent event;
    do {
        XNextEvent(display, &event);
    } while (event.type != PropertyNotify);
    XSetSelectionOwner(display, clipboard, window, event.xproperty.time);
    if (XGetSelectionOwner(display, clipboard) != window) {
        std::fprintf(stderr, "clipboard_owner: could not take the clipboard\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    long requests = 0;
    std::size_t sent = 0;
    std::vector<Transfer> transfers;
    auto writePart = [&](Transfer& transfer) {
        const std::size_t length = std::min(partSize, transfer.size - transfer.offset);
        std::string part =
            transfer.value.empty() ? std::string(length, 'a') : transfer.value.substr(transfer.offset, length);
        XChangeProperty(display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(part.data()), static_cast<int>(length));
        transfer.offset += length;
        sent += length;
    };
    bool running = true;
    while (running) {
        while (running && XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == SelectionClear && event.xselectionclear.window == window) {
                running = false;
            } else if (event.type == SelectionRequest) {
                ++requests;
                if (hang) {
                    continue;
                }
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XSelectionEvent answer{};
                answer.type = SelectionNotify;
                answer.requestor = request.requestor;
                answer.selection = request.selection;
                answer.target = request.target;
                answer.time = request.time;
                answer.property = request.property == None ? request.target : request.property;
                std::string value;
                std::size_t size = 0;
                bool known = true;
                if (request.target == targets) {
                    XChangeProperty(display, request.requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(offered.data()),
                                    static_cast<int>(offered.size()));
                    if (handingOver) {
                        // The second copy holds the clipboard before the reader hears this answer.
                        handingOver = false;
                        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
                        XSetSelectionOwner(display, clipboard, window, CurrentTime);
                        XSync(display, False);
                        values.clear();
                        offered.assign(1, targets);
                        for (const auto& [type, text] : handover) {
                            const Atom atom = XInternAtom(display, type.c_str(), False);
                            values[atom] = text;
                            offered.push_back(atom);
                        }
                    }
                } else if (auto found = values.find(request.target); found != values.end()) {
                    value = found->second;
                    size = value.size();
                } else if (request.target == utf8 && generated > 0) {
                    size = generated;
                } else {
                    known = false;
                    answer.property = None;
                }
                if (known && request.target != targets) {
                    if (size > partSize || (generated > 0 && value.empty())) {
                        const long announced = lowball ? 1 : static_cast<long>(size);
                        XSelectInput(display, request.requestor, PropertyChangeMask);
                        XChangeProperty(display, request.requestor, answer.property, incr, 32, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(&announced), 1);
                        transfers.push_back(Transfer{request.requestor, answer.property, request.target, value, size});
                    } else {
                        XChangeProperty(display, request.requestor, answer.property, request.target, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(value.data()),
                                        static_cast<int>(value.size()));
                        sent += value.size();
                    }
                }
                XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
            } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
                for (auto it = transfers.begin(); it != transfers.end(); ++it) {
                    if (it->requestor != event.xproperty.window || it->property != event.xproperty.atom) {
                        continue;
                    }
                    if (stall && it->offset > 0) {
                        break;
                    }
                    const bool finished = it->offset == it->size;
                    writePart(*it);
                    if (finished) {
                        transfers.erase(it);
                    }
                    break;
                }
            }
        }
        XFlush(display);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (running && ::poll(fds, 2, -1) > 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char byte = 0;
            if (::read(STDIN_FILENO, &byte, 1) <= 0) {
                running = false;
            }
        }
    }
    std::printf("requests %ld sent %zu\n", requests, sent);
    std::fflush(stdout);
    XCloseDisplay(display);
    return 0;
}
