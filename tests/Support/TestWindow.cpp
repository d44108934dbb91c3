// ferlune-test-window TITLE[@DESKTOP][^CLASS]...: an application with one ordinary top-level window per argument,
// titled, placed on that desktop and of that class (both parts of WM_CLASS; FerluneTestWindow when not given), which
// says whose it is (_NET_WM_PID) and stays until it is killed. The X11 tests
// drive its windows as a user's application's.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "ferlune-test-window: no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom desktopAtom = XInternAtom(display, "_NET_WM_DESKTOP", False);
    const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const long pid = static_cast<long>(::getpid());
    for (int i = 1; i < argc; ++i) {
        std::string title = argv[i];
        std::string instance = "ferlune-test-window";
        std::string windowClass = "FerluneTestWindow";
        if (const auto caret = title.rfind('^'); caret != std::string::npos && caret + 1 < title.size()) {
            instance = windowClass = title.substr(caret + 1);
            title.erase(caret);
        }
        long desktop = -1;
        if (const auto at = title.rfind('@'); at != std::string::npos && at + 1 < title.size()) {
            desktop = std::strtol(title.c_str() + at + 1, nullptr, 10);
            title.erase(at);
        }
        const Window window = XCreateSimpleWindow(display, root, 100 + 20 * i, 100 + 20 * i, 400, 300, 0, 0, 0);
        XStoreName(display, window, title.c_str());
        XChangeProperty(display, window, nameAtom, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XClassHint hint{instance.data(), windowClass.data()};
        XSetClassHint(display, window, &hint);
        XChangeProperty(display, window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        if (desktop >= 0) {
            XChangeProperty(display, window, desktopAtom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&desktop), 1);
        }
        XMapWindow(display, window);
    }
    XFlush(display);
    XEvent event;
    while (true) {
        XNextEvent(display, &event);
    }
}
