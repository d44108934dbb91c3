#pragma once

#include "Platform/Desktop/DesktopEntry.h"
#include "Platform/Desktop/RunningApp.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace ferlune {

// The running applications the user may pick from (adding an application profile, pausing the edges in an
// application): those with a managed window and a desktop entry, except Ferlune itself, one per identifier,
// sorted stably by name (a missing name counts as empty) in plain, case-sensitive order of the characters.
std::vector<RunningApp> runningAppChoices(std::vector<RunningApp> running);

// An application's icon, 18 × 18, by its identifier: its desktop entry's icon, or the dashed application symbol
// when it is not installed.
QWidget* appIconView(const std::optional<DesktopEntry>& entry, QWidget* parent = nullptr);

} // namespace ferlune
