#pragma once

#include "DesktopShell.h"
#include "GestureCore/ActionKind.h"

#include <optional>

namespace ferlune {

class Windows;

// What the current desktop can do of the commands that depend on it. Main thread.
namespace DesktopAbilities {

// The desktop view a command kind opens; none for every other kind.
std::optional<DesktopShell::Command> shellCommand(ActionKind kind);
// False for a kind the desktop has no way to: a view it lacks, or show desktop on a window manager that does not
// offer it. Kinds that do not depend on the desktop are available.
bool canDo(ActionKind kind, DesktopShell& shell, Windows& windows);

} // namespace DesktopAbilities
} // namespace ferlune
