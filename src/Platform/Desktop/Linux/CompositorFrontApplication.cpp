#include "CompositorFrontApplication.h"

#include "ApplicationMatcher.h"
#include "DesktopEntries.h"

namespace ferlune {

CompositorFrontApplication::CompositorFrontApplication(const DesktopEntries& entries) : entries_(entries) {}

DesktopEntryIndex::WindowFacts CompositorFrontApplication::factsOf(const Window& window) {
    DesktopEntryIndex::WindowFacts facts;
    // A Wayland app id names the desktop entry the way GTK's application id does on X11; a window without one
    // (an XWayland window) is matched by its class.
    facts.applicationID = window.appID;
    facts.wmClass = window.wmClass.empty() ? window.appID : window.wmClass;
    facts.instance = window.instance;
    if (window.pid > 0) {
        facts.flatpakID = ApplicationMatcher::flatpakID(window.pid);
        facts.program = ApplicationMatcher::programName(window.pid);
    }
    return facts;
}

void CompositorFrontApplication::activeWindowIs(const std::optional<Window>& window) {
    if (window == window_) {
        return;
    }
    window_ = window;
    match();
}

void CompositorFrontApplication::entriesChanged() {
    match();
}

void CompositorFrontApplication::match() {
    std::optional<RunningApp> app;
    if (window_) {
        const auto index = entries_.index();
        app = ApplicationMatcher::match(entries_, *index, factsOf(*window_), window_->pid);
    }
    if (app == app_) {
        return;
    }
    app_ = std::move(app);
    notifyChange(app_);
}

} // namespace ferlune
