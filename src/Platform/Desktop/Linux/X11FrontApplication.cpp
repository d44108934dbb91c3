#include "X11FrontApplication.h"

#include "Platform/Concurrency/Clock.h"
#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/X11/XConnection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <fstream>

namespace ferlune {

namespace {

std::string programName(std::int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

} // namespace

X11FrontApplication::X11FrontApplication(const Clock& clock, std::unique_ptr<XConnection> x)
    : clock_(clock), x_(std::move(x)) {}

std::unique_ptr<X11FrontApplication> X11FrontApplication::create(const Clock& clock) {
    auto x = XConnection::open();
    if (!x) {
        return nullptr;
    }
    std::unique_ptr<X11FrontApplication> front(new X11FrontApplication(clock, std::move(x)));
    Display* display = front->x_->display();
    front->activeWindow_ = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    front->wmPid_ = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, front->x_->root(), PropertyChangeMask);
    XFlush(display);
    X11FrontApplication* self = front.get();
    front->handler_ = front->x_->addHandler([self](XEvent& event) {
        if (event.type == PropertyNotify && event.xproperty.atom == self->activeWindow_) {
            self->activeWindowChanged();
        }
    });
    front->x_->watch();
    return front;
}

X11FrontApplication::~X11FrontApplication() {
    x_->removeHandler(handler_);
}

void X11FrontApplication::activeWindowChanged() {
    auto app = current();
    const std::optional<std::int64_t> pid = app ? std::optional(app->pid) : std::nullopt;
    if (reported_ && pid == reportedPid_) {
        return;
    }
    reported_ = true;
    reportedPid_ = pid;
    if (onChange) {
        onChange(app);
    }
}

std::optional<DesktopEntryIndex::Entry>
X11FrontApplication::entryFor(const std::string& instance, const std::string& wmClass, const std::string& program) {
    const double now = clock_.now();
    if (!index_) {
        index_ = DesktopEntryIndex::read(DesktopEntryIndex::searchFolders());
        indexTime_ = now;
    }
    auto entry = index_->match(instance, wmClass, program);
    if (!entry && now - indexTime_ > indexRefreshInterval) {
        index_ = DesktopEntryIndex::read(DesktopEntryIndex::searchFolders());
        indexTime_ = now;
        entry = index_->match(instance, wmClass, program);
    }
    return entry;
}

std::optional<RunningApp> X11FrontApplication::current() {
    Display* display = x_->display();
    const auto window = x_->cardinalProperty(x_->root(), activeWindow_, XA_WINDOW);
    if (!window || *window == 0) {
        return std::nullopt;
    }
    const auto pid = x_->cardinalProperty(static_cast<Window>(*window), wmPid_, XA_CARDINAL);
    if (!pid || *pid == 0) {
        // A window that does not say whose it is (a remote client, some old toolkits) has no application.
        return std::nullopt;
    }
    RunningApp app;
    app.pid = static_cast<std::int64_t>(*pid);

    std::string instance;
    std::string wmClass;
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(display, static_cast<Window>(*window), &hint) != 0) {
        instance = hint.res_name != nullptr ? hint.res_name : "";
        wmClass = hint.res_class != nullptr ? hint.res_class : "";
        if (hint.res_name != nullptr) {
            XFree(hint.res_name);
        }
        if (hint.res_class != nullptr) {
            XFree(hint.res_class);
        }
    }
    if (const auto entry = entryFor(instance, wmClass, programName(app.pid))) {
        app.bundleIdentifier = entry->id;
        app.bundlePath = entry->path;
        if (const auto details = DesktopEntry::read(entry->path); details && !details->name.empty()) {
            app.localizedName = details->name;
        }
    }
    if (!app.localizedName && !wmClass.empty()) {
        app.localizedName = wmClass;
    }
    return app;
}

} // namespace ferlune
