#include "DesktopAbilities.h"

#include "Windows.h"

namespace ferlune::DesktopAbilities {

std::optional<DesktopShell::Command> shellCommand(ActionKind kind) {
    switch (kind) {
    case ActionKind::missionControl:
        return DesktopShell::Command::overview;
    case ActionKind::appWindows:
        return DesktopShell::Command::applicationWindows;
    case ActionKind::launchpad:
        return DesktopShell::Command::launcher;
    case ActionKind::spotlight:
        return DesktopShell::Command::search;
    case ActionKind::screenshot:
        return DesktopShell::Command::screenshot;
    default:
        return std::nullopt;
    }
}

bool canDo(ActionKind kind, DesktopShell& shell, Windows& windows) {
    if (const auto command = shellCommand(kind)) {
        return shell.canRun(*command);
    }
    if (kind == ActionKind::showDesktop) {
        return windows.showingDesktop().has_value();
    }
    return true;
}

} // namespace ferlune::DesktopAbilities
