#include "DesktopShellTable.h"

#include "Platform/Keys/ModifierFlags.h"
#include "Platform/Keys/VirtualKeyCodes.h"

namespace ferlune::DesktopShellTable {
namespace {

// Settings key codes (VirtualKeyCodes): positions on the ANSI layout.
constexpr std::uint16_t keyA = 0;
constexpr std::uint16_t keyW = 13;
constexpr std::uint16_t keySuper = 55;
constexpr std::uint16_t keyF1 = 122;
constexpr std::uint16_t keyF2 = 120;
constexpr std::uint16_t keyF7 = 98;

Way key(std::vector<std::string> takenBy, std::uint16_t code, std::uint64_t flags = 0) {
    return Way{Way::Kind::key, code, flags, {}, std::move(takenBy)};
}

// The programs behind each desktop's keys: GNOME's Shell takes its own; on Plasma KWin takes the window views,
// plasmashell the launcher, KRunner the search and Spectacle the Print key.
const std::vector<std::string> gnomeShell{"gnome-shell"};
const std::vector<std::string> kwin{"kwin_x11", "kwin"};
const std::vector<std::string> plasmaShell{"plasmashell"};
const std::vector<std::string> krunner{"krunner"};
const std::vector<std::string> spectacle{"spectacle"};

Way program(std::vector<std::string> words) {
    return Way{Way::Kind::program, 0, 0, std::move(words)};
}

Way nothing() {
    return Way{};
}

} // namespace

Desktop desktopFor(std::string_view currentDesktop) {
    while (!currentDesktop.empty()) {
        const auto colon = currentDesktop.find(':');
        const std::string_view name = currentDesktop.substr(0, colon);
        if (name == "GNOME") {
            return Desktop::gnome;
        }
        if (name == "KDE") {
            return Desktop::kde;
        }
        if (name == "XFCE") {
            return Desktop::xfce;
        }
        if (colon == std::string_view::npos) {
            break;
        }
        currentDesktop.remove_prefix(colon + 1);
    }
    return Desktop::generic;
}

Way wayFor(Desktop desktop, DesktopShell::Command command) {
    using Command = DesktopShell::Command;
    switch (desktop) {
    case Desktop::gnome:
        switch (command) {
        // GNOME's help, "Useful keyboard shortcuts": Super alone opens the overview, Super+A the list of
        // applications, Print the screenshot tool of the Shell (GNOME 42 and later).
        case Command::overview:
            return key(gnomeShell, keySuper);
        case Command::applicationWindows:
            // GNOME has no view of one application's windows.
            return nothing();
        case Command::launcher:
            return key(gnomeShell, keyA, ModifierFlags::command);
        case Command::search:
            // The overview searches as soon as one types.
            return key(gnomeShell, keySuper);
        case Command::screenshot:
            return key(gnomeShell, VirtualKeyCodes::printKey);
        }
        break;
    case Desktop::kde:
        // Plasma's default global shortcuts: Meta+W the Overview effect, Ctrl+F7 Present Windows of the current
        // application, Alt+F1 the launcher, Alt+F2 KRunner, Print Spectacle.
        switch (command) {
        case Command::overview:
            return key(kwin, keyW, ModifierFlags::command);
        case Command::applicationWindows:
            return key(kwin, keyF7, ModifierFlags::control);
        case Command::launcher:
            return key(plasmaShell, keyF1, ModifierFlags::option);
        case Command::search:
            return key(krunner, keyF2, ModifierFlags::option);
        case Command::screenshot:
            return key(spectacle, VirtualKeyCodes::printKey);
        }
        break;
    case Desktop::xfce:
        // Xfce has no overview; its launcher, finder and screenshot tool are programs of their own (its default
        // shortcuts Alt+F1, Alt+F3 and Print run them).
        switch (command) {
        case Command::overview:
        case Command::applicationWindows:
            return nothing();
        case Command::launcher:
            return program({"xfce4-popup-applicationsmenu"});
        case Command::search:
            return program({"xfce4-appfinder"});
        case Command::screenshot:
            return program({"xfce4-screenshooter"});
        }
        break;
    case Desktop::generic:
        // Window managers without a desktop (openbox, fluxbox, IceWM) bind none of these keys by default, and
        // a key that nothing takes would reach the window in front.
        return nothing();
    }
    return nothing();
}

} // namespace ferlune::DesktopShellTable
