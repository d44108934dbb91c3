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
    case ActionKind::none:
    case ActionKind::asUsual:
    case ActionKind::volume:
    case ActionKind::brightness:
    case ActionKind::keyboardLight:
    case ActionKind::tracks:
    case ActionKind::tabs:
    case ActionKind::videoScrub:
    case ActionKind::zoom:
    case ActionKind::spaces:
    case ActionKind::mute:
    case ActionKind::playPause:
    case ActionKind::micMute:
    case ActionKind::nextOutput:
    case ActionKind::showDesktop:
    case ActionKind::lockScreen:
    case ActionKind::shortcut:
    case ActionKind::openApp:
    case ActionKind::customKey:
    case ActionKind::windowLeft:
    case ActionKind::windowRight:
    case ActionKind::windowFill:
    case ActionKind::pushToTalk:
    case ActionKind::appVolume:
    case ActionKind::appSwitcher:
    case ActionKind::clipboard:
        return std::nullopt;
    }
    return std::nullopt;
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
