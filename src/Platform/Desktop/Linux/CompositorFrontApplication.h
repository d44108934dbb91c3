#pragma once

#include "DesktopEntryIndex.h"
#include "Platform/Desktop/FrontApplication.h"

#include <cstdint>
#include <optional>

namespace ferlune {

class DesktopEntries;

// The application in front as a Wayland compositor tells it (sway's IPC, a KWin script): what the compositor says
// of the active window, matched against the desktop entries as an X window's facts are. Main thread.
class CompositorFrontApplication final : public FrontApplication {
public:
    // What the compositor said of its active window.
    struct Window {
        // The Wayland app id or KWin's desktop file name: the desktop-file id where the application sets it.
        std::string appID;
        // The X11 class and instance of an XWayland window (KWin's resource class and name).
        std::string wmClass;
        std::string instance;
        std::int64_t pid = 0;

        friend bool operator==(const Window&, const Window&) = default;
    };

    explicit CompositorFrontApplication(const DesktopEntries& entries);

    std::optional<RunningApp> current() override { return app_; }

    // The compositor's report: the active window, or none. Reported again only when the application changed.
    void activeWindowIs(const std::optional<Window>& window);
    // Matches the active window again once the shared index has been read.
    void entriesChanged();

    // The facts a desktop-entry match takes from what the compositor said.
    static DesktopEntryIndex::WindowFacts factsOf(const Window& window);

private:
    void match();

    const DesktopEntries& entries_;
    std::optional<Window> window_;
    std::optional<RunningApp> app_;
};

} // namespace ferlune
