#pragma once

#include <QStringList>

#include <filesystem>
#include <optional>

namespace ferlune {

class Coordinator;
class Executor;
class LoginItem;
class PermissionMonitor;
class UserDefaults;

// The screenshot launch: pictures of the panel and the settings pages in the light and the dark appearance, and
// of the microphone badge, written as PNG files. The views show a throw-away store with the default settings,
// never the user's own.
namespace MarketingShots {

// The folder after the first "-FLRenderShots" argument; none without one.
std::optional<std::filesystem::path> outputDir(const QStringList& arguments);

// The pages rendered: every page when the user default "FLShotAllTabs" is true, else "gestures" and "calls".
QStringList pages(const UserDefaults& defaults);

// Writes the pictures into `folder` (created when missing); failures are passed over. "settingsTab" is put back
// as it was.
void render(Coordinator& coordinator, PermissionMonitor& permission, LoginItem& login, UserDefaults& defaults,
            Executor& main, const std::filesystem::path& folder);

} // namespace MarketingShots

} // namespace ferlune
